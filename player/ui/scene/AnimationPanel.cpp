/*
 * Hosts the movie scene in a panel and keeps it in step with the engine, the skins and the sync
 * manager. Initialize makes the visualizer, registers it in the core, loads the template and the
 * default skin, and then subscribes the handlers; Close cuts the events off before it closes the
 * visualizer. A service's event arrives at a Handler, which passes it to a method of the panel,
 * through GuiThreadWork unless it is marked for any thread. Those methods ask the core for the
 * active scene and not for m_visualizer, so an event that finds none changes no scene.
 * AskSaveChanges stands before steps that would lose an edited scene.
 */
#include "AnimationPanel.h"

#include "FileSystemPath.h"
#include "FlashHostFactory.h"
#include "FlashVisualizer.h"
#include "GuiThreadWork.h"
#include "MovieLink.h"
#include "SceneMovieText.h"
#include "SkinDialog.h"
#include "VisualIconFile.h"

#include "ModalBox.h"
#include "SkinEventArgs.h"
#include "SkinManager.h"
#include "SyncEventArgs.h"
#include "SyncManager.h"
#include "ThumbnailStreamHandler.h"
#include "VisualStreamHandler.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "engine/MotionEventArgs.h"
#include "engine/SourceEventArgs.h"
#include "errors/Exception.h"
#include "events/ExitEventArgs.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/TaskManager.h"
#include "settings/PropertyMap.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <charconv>
#include <filesystem>
#include <utility>

namespace Sonvia::UI {
namespace {

// Made at the first call, so it can be set at any point of the program's start. It stays empty
// until SetVisualizerMaker is called, and an empty std::function tests as false, which is how
// MakeVisualizer decides.
AnimationPanel::VisualizerMaker& InstalledMaker()
{
    static AnimationPanel::VisualizerMaker maker;
    return maker;
}

// The movie link's port: the "SceneLinkPort" setting when it is a number
// (0: one the system chooses, for programs run beside others), else the
// program's own.
int LinkPort()
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    const std::wstring text =
        configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(L"SceneLinkPort")
                                 : std::wstring();
    // At most five characters, all digits, so std::stoi can neither throw nor overflow. "-1" and
    // "80a" are turned away here; "70000" gets through and is turned away by the range check
    // below, since 65535 is the highest port.
    if (text.empty() || text.size() > 5 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return Controls::MovieLink::ProgramPort;
    const int port = std::stoi(text);
    return port <= 65535 ? port : Controls::MovieLink::ProgramPort;
}

// An installed maker comes before the usual visualizer, and then neither the port setting nor the
// Flash host is touched. The result is a child window of the parent, which wxWidgets deletes
// together with it.
Controls::FlashVisualizer* MakeVisualizer(wxWindow* parent)
{
    if (InstalledMaker())
        return InstalledMaker()(parent);
    return new Controls::FlashVisualizer(parent, LinkPort(), Controls::FlashHostFactory::Create());
}

// May be null, and may change whenever events run, for instance behind a modal dialog. Ask again
// after such a step and do not keep the pointer.
API::IMovieVisualizer* Scene()
{
    return CoreImp::Get().GetActiveVisualizer();
}

Services::Engine* TheEngine()
{
    return CoreImp::Get().GetEngine();
}

// Throws where the panel cannot go on without skins: in Initialize, Subscribe and LoadDefaultSkin.
// Unsubscribe asks the core directly instead, so that closing without a skin manager is no error.
Services::SkinManager& Skins()
{
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    if (skins == nullptr)
        throw Exception(L"The Echoverse manager is not running.");
    return *skins;
}

void Trace(const std::wstring& text)
{
    Services::LogManager::GetInstance()->LogTrace(text);
}

// "%f" whatever the program's locale.
std::wstring FixedSix(float value)
{
    // 64 characters are enough: the largest float has 39 digits before the point, and a sign, the
    // point and six decimals make 47. to_chars writes no closing zero, so the text is taken up to
    // written.ptr. 1.5 becomes "1.500000".
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
    return written.ec == std::errc() ? Helpers::FromUtf8(std::string(text, written.ptr)) : std::wstring(L"0.000000");
}

}  // namespace

// Command events travel up from a child window to its parent, and wxID_ANY accepts the double
// click whatever the id of the child that sent it.
wxBEGIN_EVENT_TABLE(AnimationPanel, BasePanel)
    EVT_COMMAND_LEFT_DCLICK(wxID_ANY, AnimationPanel::OnDoubleClick)
wxEND_EVENT_TABLE()

int AnimationPanel::Handler::Invoke(API::IBase*, API::IEventArgs* args)
{
    // Subscribe sets the owner and Unsubscribe clears it. An event that comes in with no owner is
    // dropped.
    AnimationPanel* owner = mOwner;
    if (owner == nullptr)
        return 0;
    // The direct call stays on the sender's thread. The other way holds plain pointers to the
    // owner, the arguments and this handler, so all three must live until the work has run.
    if (mAnyThread)
        (owner->*mMethod)(args);
    else
        GuiThreadWork::Run([owner, args, this] { (owner->*mMethod)(args); });
    return 0;
}

AnimationPanel::AnimationPanel(wxWindow* parent) : BasePanel(parent) {}

AnimationPanel::~AnimationPanel()
{
    // A panel that goes without Close leaves nothing behind in the core.
    CoreImp& core = CoreImp::Get();
    // After a Close this finds nothing to do. The comparison protects a visualizer that someone
    // else has made the active one since; without the reset the core would keep a pointer to a
    // destroyed window.
    if (m_visualizer != nullptr && core.GetActiveVisualizer() == m_visualizer) {
        core.SetActiveVisualizer(nullptr);
        core.RegisterInterface(API::IID_IVisualizer, nullptr);
    }
}

// Counts for panels initialized afterwards, as the maker is asked in Initialize. Setting an empty
// one brings the usual visualizer back.
void AnimationPanel::SetVisualizerMaker(VisualizerMaker maker)
{
    InstalledMaker() = std::move(maker);
}

// The order of the steps matters. The visualizer is registered before a skin is loaded, because
// LoadDefaultSkin reaches it through the core, and the handlers are subscribed after these loads,
// so the loads do not come back as events to a panel still being set up.
void AnimationPanel::Initialize()
{
    Trace(L"Initializing Animation Panel");
    BasePanel::Initialize();
    Services::SkinManager& skins = Skins();
    // Null when there is no such handler or it is of another type; the uses below check for that.
    // It must be set before LoadDefaultSkin, which would otherwise find no movie.
    m_visualHandler = dynamic_cast<IO::VisualStreamHandler*>(skins.GetHandler(L"visual"));
    m_thumbnailHandler =
        dynamic_cast<IO::ThumbnailStreamHandler*>(skins.GetHandler(Services::SkinManager::ThumbnailHandlerName));

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_visualizer = MakeVisualizer(this);
    CoreImp& core = CoreImp::Get();
    core.SetActiveVisualizer(static_cast<API::IMovieVisualizer*>(m_visualizer));
    core.RegisterInterface(API::IID_IVisualizer, static_cast<API::IMovieVisualizer*>(m_visualizer));

    Trace(L"Animation Panel: loading template");
    const Services::PathManager* paths = core.GetPathManager();
    std::wstring templatePath = Services::SkinManager::SceneTemplateFile;
    // Without a path manager the bare file name remains and is looked up in the working directory.
    if (paths != nullptr)
        templatePath = paths->GetApplicationDataFolder() + paths->GetSeparator() + templatePath;
    std::error_code error;
    // With the error code the test does not throw: a missing file, a folder or an unreadable path
    // all end in the exception below. The sizer is handed to the panel first, so it is owned when
    // the exception leaves. The visualizer stays registered until Close or the destructor
    // withdraws it.
    if (!std::filesystem::is_regular_file(sonvia::ToPath(templatePath), error)) {
        SetSizer(sizer);
        throw Exception(TemplateMissingMessage);
    }
    skins.LoadSkin(templatePath, true, true);
    LoadDefaultSkin();

    Trace(L"Animation Panel: adding default sources");
    Services::Engine* engine = TheEngine();
    int count = engine != nullptr ? engine->GetSourceChannelCount(0) : 0;
    std::wstring name = engine != nullptr ? engine->GetSourceName(0) : std::wstring();
    // With nothing loaded, two sounds without a name are added; OnSourceRemoved goes back to the
    // same two. A source with six channels gets six sounds, all under its name.
    if (count == 0) {
        name.clear();
        count = 2;
    }
    for (int i = 0; i < count; ++i)
        m_visualizer->AddSound(name);
    if (m_thumbnailHandler != nullptr)
        m_thumbnailHandler->SetSourceWindow(m_visualizer);

    Subscribe();
    m_visualizer->SetGripEnable(1);

    // Proportion 1 and wxEXPAND let the scene fill the panel in both directions.
    sizer->Add(m_visualizer, 1, wxEXPAND, 0);
    SetSizer(sizer);
    // Comes last, when the scene has its movie, its sounds, its events and its place in the
    // layout.
    m_visualizer->Initialize();
    Trace(L"Initialized Animation Panel");
}

// A handler added here must also be put into Unsubscribe and AllHandlers. The engine and the sync
// manager may be missing, and their events are then left out; a missing skin manager throws.
void AnimationPanel::Subscribe()
{
    // Owners come before the first subscription, because Invoke drops an event while the owner is
    // null.
    for (Handler* handler : AllHandlers())
        handler->SetOwner(this);
    CoreImp& core = CoreImp::Get();
    Services::Engine* engine = TheEngine();
    Services::SkinManager& skins = Skins();
    Services::SyncManager* sync = core.GetSyncManager();
    if (engine != nullptr) {
        engine->TimeChange.Subscribe(&Engine_TimeChangeHandler);
        engine->SourceAdded.Subscribe(&Engine_SourceAddedHandler);
        engine->SourceUpdated.Subscribe(&Engine_SourceUpdatedHandler);
        engine->SourceRemoved.Subscribe(&Engine_SourceRemovedHandler);
        engine->StateChange.Subscribe(&Engine_StateChangeHandler);
        engine->TranslationUpdate.Subscribe(&Engine_TranslationUpdateHandler);
        engine->RotationUpdate.Subscribe(&Engine_RotationUpdateHandler);
    }
    core.PlayerExit.Subscribe(&Core_PlayerExitHandler);
    skins.ChangesCheck.Subscribe(&SkinManager_CheckForChangesHandler);
    skins.PreLoad.Subscribe(&SkinManager_PreLoadHandler);
    skins.Loaded.Subscribe(&SkinManager_LoadedHandler);
    skins.CreationStarted.Subscribe(&SkinManager_BeginCreateHandler);
    if (sync != nullptr)
        sync->OnPreview.Subscribe(&SyncManager_OnPreviewHandler);
    skins.CreationEnded.Subscribe(&SkinManager_EndCreateHandler);
    skins.Cleared.Subscribe(&SkinManager_ClearedHandler);
    skins.Saved.Subscribe(&SkinManager_SavedHandler);
    mSubscribed = true;
}

void AnimationPanel::Unsubscribe()
{
    // Makes a second call harmless, and also a Close of a panel whose Initialize never got as far
    // as Subscribe.
    if (!mSubscribed)
        return;
    mSubscribed = false;
    CoreImp& core = CoreImp::Get();
    // The services are asked for again and not remembered from Subscribe, since one may have gone
    // in the meantime and then there is nothing to unsubscribe from.
    if (Services::Engine* engine = TheEngine()) {
        engine->TimeChange.Unsubscribe(&Engine_TimeChangeHandler);
        engine->SourceAdded.Unsubscribe(&Engine_SourceAddedHandler);
        engine->SourceUpdated.Unsubscribe(&Engine_SourceUpdatedHandler);
        engine->SourceRemoved.Unsubscribe(&Engine_SourceRemovedHandler);
        engine->StateChange.Unsubscribe(&Engine_StateChangeHandler);
        engine->TranslationUpdate.Unsubscribe(&Engine_TranslationUpdateHandler);
        engine->RotationUpdate.Unsubscribe(&Engine_RotationUpdateHandler);
    }
    core.PlayerExit.Unsubscribe(&Core_PlayerExitHandler);
    if (Services::SkinManager* skins = core.GetSkinManager()) {
        skins->ChangesCheck.Unsubscribe(&SkinManager_CheckForChangesHandler);
        skins->PreLoad.Unsubscribe(&SkinManager_PreLoadHandler);
        skins->Loaded.Unsubscribe(&SkinManager_LoadedHandler);
        skins->CreationStarted.Unsubscribe(&SkinManager_BeginCreateHandler);
        skins->CreationEnded.Unsubscribe(&SkinManager_EndCreateHandler);
        skins->Cleared.Unsubscribe(&SkinManager_ClearedHandler);
        skins->Saved.Unsubscribe(&SkinManager_SavedHandler);
    }
    if (Services::SyncManager* sync = core.GetSyncManager())
        sync->OnPreview.Unsubscribe(&SyncManager_OnPreviewHandler);
    // From here on an event that still reaches a handler finds no owner and does nothing.
    for (Handler* handler : AllHandlers())
        handler->SetOwner(nullptr);
}

// Lets Subscribe and Unsubscribe set and clear the owners in one loop. A handler left out of this
// list would be subscribed but have no owner, and its events would vanish without a message.
std::vector<AnimationPanel::Handler*> AnimationPanel::AllHandlers()
{
    return {&Engine_TimeChangeHandler,           &Engine_TranslationUpdateHandler,
            &Engine_RotationUpdateHandler,       &Engine_SourceAddedHandler,
            &Engine_SourceUpdatedHandler,        &Engine_SourceRemovedHandler,
            &Engine_StateChangeHandler,          &SkinManager_CheckForChangesHandler,
            &SkinManager_PreLoadHandler,         &SkinManager_LoadedHandler,
            &SkinManager_BeginCreateHandler,     &SyncManager_OnPreviewHandler,
            &SkinManager_EndCreateHandler,       &SkinManager_ClearedHandler,
            &SkinManager_SavedHandler,           &Core_PlayerExitHandler};
}

// Unsubscribes first, so that no event works on a visualizer being closed. The core's entry is
// cleared only if it still names this panel's visualizer.
void AnimationPanel::Close()
{
    Unsubscribe();
    CoreImp& core = CoreImp::Get();
    if (m_visualizer != nullptr) {
        m_visualizer->Close();
        if (core.GetActiveVisualizer() == m_visualizer) {
            core.SetActiveVisualizer(nullptr);
            core.RegisterInterface(API::IID_IVisualizer, nullptr);
        }
    }
    // The scene window goes with this panel: no thumbnail is drawn from it any more.
    if (m_thumbnailHandler != nullptr)
        m_thumbnailHandler->SetSourceWindow(nullptr);
    BasePanel::Close();
}

// Answers false and changes nothing when there is no scene or no movie; OnSkinLoaded takes that as
// the sign to show the bare room.
bool AnimationPanel::ShowMovie(const std::wstring& movie)
{
    API::IMovieVisualizer* scene = Scene();
    if (scene == nullptr || movie.empty())
        return false;
    m_currentMovie = movie;
    scene->InitMovie(movie);
    // The new movie has to be told how the listener is turned. Null arguments make
    // OnRotationUpdate take the angle from the engine.
    OnRotationUpdate(nullptr);
    return true;
}

void AnimationPanel::LoadDefaultSkin()
{
    Services::SkinManager& skins = Skins();
    std::wstring path = skins.GetDefaultSkin();
    std::error_code error;
    // Covers both a default skin that was never set and one whose file has been deleted. The path
    // is asked for again afterwards, since before the installation it may have been empty.
    if (path.empty() || !std::filesystem::exists(sonvia::ToPath(path), error))
        skins.InstallDefaultSkin();
    path = skins.GetDefaultSkin();
    skins.LoadSkin(path, true, true);
    Services::Engine* engine = TheEngine();
    // Takes the movie for the engine's present time, as this also runs from OnSkinCleared in the
    // middle of a song. Without an engine the time is 0.
    m_currentMovie = MovieForTime(engine != nullptr ? engine->GetCurrentTime() : 0);
    if (!m_currentMovie.empty()) {
        if (API::IMovieVisualizer* scene = Scene())
            scene->InitMovie(m_currentMovie);
    }
}

// True means that the caller must stop: the user chose Cancel, either in the question or in the
// save dialog. False lets the step go on, because nothing was changed, the change was saved, or
// the user answered No.
bool AnimationPanel::AskSaveChanges(wxWindow* parent)
{
    API::IMovieVisualizer* scene = Scene();
    if (scene == nullptr || scene->IsDirty() == 0)
        return false;
    // A prompt belongs to the GUI thread; elsewhere the change just goes on.
    if (!wxThread::IsMain())
        return false;
    wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    const wxString caption = wxTheApp != nullptr ? wxTheApp->GetAppName() : wxString("SONVIA");
    const int answer = ModalBox::Show(parent != nullptr ? parent : top, SaveQuestion, caption, wxYES_NO | wxCANCEL);
    if (answer == wxID_CANCEL)
        return true;
    if (answer == wxID_YES) {
        // The scene's own panels are hidden and its description is requested before the dialog
        // opens; OnEndCreate reads the description when the making of a skin ends.
        scene->SetShowVisualProps(0);
        scene->SetShowMotionProps(0);
        scene->SetShowOptions(0);
        scene->RequestMovieDescription();
        int result = wxID_CANCEL;
        {
            // The inner block destroys the dialog before its result is acted on.
            SkinDialog dialog(top, SaveDialogId, SaveDialogTitle);
            result = dialog.ShowModal();
        }
        if (result == wxID_CANCEL) {
            // The dialog may have taken the scene away meanwhile.
            if (API::IMovieVisualizer* still = Scene())
                still->SetShowOptions(1);
            return true;
        }
    }
    // Reached after No and after a finished save. The mark is cleared after No as well, or the
    // next check would ask about the same change again.
    if (API::IMovieVisualizer* still = Scene())
        still->SetDirty(0);
    return false;
}

// An empty text means no movie, and both callers that show one test for it. The visual handler
// keeps an index of its own, so a caller that starts over resets it first, as OnSkinLoaded does.
std::wstring AnimationPanel::MovieForTime(int time)
{
    if (m_visualHandler == nullptr)
        return std::wstring();
    const Services::PathManager* paths = CoreImp::Get().GetPathManager();
    return Controls::SceneMovieText::Location(m_visualHandler->GetMovieForTime(time),
                                              paths != nullptr ? paths->GetVisualFolder() : std::wstring());
}

// 1 when the engine is playing and not paused, else 0, also without an engine. The scene takes the
// state as a number.
int AnimationPanel::PlayEnable() const
{
    Services::Engine* engine = TheEngine();
    return engine != nullptr && engine->IsPlaying() && !engine->IsPaused() ? 1 : 0;
}

void AnimationPanel::OnTimeChange()
{
    API::IMovieVisualizer* scene = Scene();
    Services::Engine* engine = TheEngine();
    if (scene == nullptr || engine == nullptr)
        return;
    const int time = engine->GetCurrentTime();
    scene->SetCurrentTime(time);
    // Back at the start of the song, the handler's movie index must start over too, or it would
    // stay where the song left it.
    if (time == 0 && m_visualHandler != nullptr)
        m_visualHandler->ResetMovieIndex();
}

void AnimationPanel::OnTranslationUpdate(API::IEventArgs* args)
{
    API::IMovieVisualizer* scene = Scene();
    Services::Engine* engine = TheEngine();
    if (scene == nullptr)
        return;
    auto* motion = dynamic_cast<Services::MotionEventArgs*>(args);
    // A coordinate below 0 (or not a number) is one the event does not give.
    if (motion != nullptr && motion->X >= 0.0f && motion->Y >= 0.0f) {
        // The event counts sounds from 1 and the scene from 0, with 0 or less standing for the
        // listener: channel 3 moves sound 2, channel 0 moves the listener.
        if (static_cast<float>(motion->Channel) <= 0.0f)
            scene->SetListenerPosition(motion->X, motion->Y);
        else
            scene->SetSoundPosition(motion->X, motion->Y, motion->Channel - 1);
        return;
    }
    if (engine == nullptr)
        return;
    float x = 0.0f;
    float y = 0.0f;
    engine->GetListenerPosition(&x, &y);
    scene->SetListenerPosition(x, y);
    // Sounds are numbered through all the sources. With two sources of two channels each, channel
    // 0 of the second source is sound 2. This agrees with the scene as long as its sounds were
    // added in the same order.
    int sound = 0;
    const int sources = engine->GetSourceCount();
    for (int source = 0; source < sources; ++source) {
        const int channels = engine->GetSourceChannelCount(source);
        for (int channel = 0; channel < channels; ++channel) {
            // Set back for each channel, so that a call which fills in nothing gives 0 and not the
            // place of the channel before.
            x = 0.0f;
            y = 0.0f;
            engine->GetSourceTranslation(source, channel, &x, &y);
            scene->SetSoundPosition(x, y, sound++);
        }
    }
}

void AnimationPanel::OnRotationUpdate(API::IEventArgs* args)
{
    API::IMovieVisualizer* scene = Scene();
    if (scene == nullptr)
        return;
    auto* motion = dynamic_cast<Services::MotionEventArgs*>(args);
    // An angle below 0, or one that is not a number, fails this test and counts as not given. So
    // do null arguments, which other methods here pass on purpose to have the engine's angle sent
    // again.
    if (motion != nullptr && motion->Z >= 0.0f) {
        scene->SetListenerRotation(motion->Z);
        return;
    }
    Services::Engine* engine = TheEngine();
    if (engine == nullptr)
        return;
    float degrees = 0.0f;
    // Called through the interface, whose form of the method writes the angle through a pointer.
    static_cast<API::IEngine*>(engine)->GetListenerRotation(&degrees);
    scene->SetListenerRotation(degrees);
}

void AnimationPanel::OnStateChange()
{
    if (API::IMovieVisualizer* scene = Scene())
        scene->SetPlayEnable(PlayEnable());
}

void AnimationPanel::OnSourceChanged(API::IEventArgs* args)
{
    API::IMovieVisualizer* scene = Scene();
    Services::Engine* engine = TheEngine();
    auto* source = dynamic_cast<Services::SourceEventArgs*>(args);
    if (scene == nullptr || engine == nullptr || source == nullptr)
        return;
    const int count = engine->GetSourceChannelCount(source->GetSource());
    // With equal counts the sounds stay as they are, so a stereo song after another stereo song
    // changes nothing here. From two channels to six, the old sounds are deleted and six are added
    // under the new path.
    if (count == scene->GetSoundCount())
        return;
    const std::wstring path = sonvia::PathText(source->GetSourceName());
    scene->DeleteSound(std::wstring(), 1);
    for (int i = 0; i < count; ++i)
        scene->AddSound(path);
}

void AnimationPanel::OnSourceRemoved(API::IEventArgs* args)
{
    API::IMovieVisualizer* scene = Scene();
    if (scene == nullptr)
        return;
    auto* source = dynamic_cast<API::ISourceEventArgs*>(args);
    // Arguments of another kind give an empty name. Afterwards the scene gets two sounds without a
    // name, the state Initialize sets up when nothing is loaded.
    scene->DeleteSound(source != nullptr ? sonvia::PathText(source->GetSourceName()) : std::wstring(), 1);
    OnRotationUpdate(nullptr);
    scene->AddSound(std::wstring());
    scene->AddSound(std::wstring());
}

void AnimationPanel::PreLoad(API::IEventArgs*)
{
    if (API::IMovieVisualizer* scene = Scene())
        scene->SetPreLoad(1);
}

void AnimationPanel::OnSkinLoaded()
{
    API::IMovieVisualizer* scene = Scene();
    if (scene == nullptr)
        return;
    if (m_visualHandler != nullptr) {
        // Reset before the movie for time 0 is looked up, so that the search does not go on from
        // where the skin before had left the index.
        m_visualHandler->ResetMovieIndex();
        // An Echoverse without a first scene shows its own bare room: nothing
        // of the one before may stay on screen, or be described by a Save.
        if (!ShowMovie(MovieForTime(0))) {
            m_currentMovie.clear();
            scene->InitMovie(std::wstring());
            OnRotationUpdate(nullptr);
        }
    }
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    const IO::SkinManifest* manifest = skins != nullptr ? skins->GetCurrentManifest() : nullptr;
    // The && binds more tightly than the ?:, so the grip is off only when there is a manifest and
    // it locks the motion. Without a manifest it is on.
    scene->SetGripEnable(manifest != nullptr && manifest->motionLock ? 0 : 1);
}

void AnimationPanel::OnSkinSaved()
{
    API::IMovieVisualizer* scene = Scene();
    if (scene == nullptr)
        return;
    // A save may have stopped or started nothing in the engine, but the scene is told the play
    // state again. Its mark of change goes, as the package now holds it.
    scene->SetPlayEnable(PlayEnable());
    scene->SetDirty(0);
}

void AnimationPanel::OnEndCreate()
{
    API::IMovieVisualizer* scene = Scene();
    if (scene == nullptr)
        return;
    // The scene's description becomes the location of the first movie, so what is on screen now is
    // what the skin being made will begin with.
    if (m_visualHandler != nullptr)
        m_visualHandler->SetFirstMovieLocation(scene->GetMovieDescription());
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    // The version is kept as text with a point and six decimals in any locale: 2.5 is stored as
    // "2.500000".
    if (IO::SkinManifest* manifest = skins != nullptr ? skins->GetCurrentManifest() : nullptr)
        manifest->properties[L"visualVersion"] = FixedSix(scene->GetMovieVersion());
    scene->SetShowVisualProps(0);
    scene->SetShowMotionProps(0);
}

void AnimationPanel::OnSkinCleared()
{
    if (Scene() == nullptr)
        return;
    // The index starts over in either case, even when motion is being recorded and the default
    // skin is not loaded.
    if (m_visualHandler != nullptr)
        m_visualHandler->ResetMovieIndex();
    Services::Engine* engine = TheEngine();
    // Recording head motion keeps the scene as it is.
    if (engine == nullptr || !engine->GetRecordMotion(0))
        LoadDefaultSkin();
}

void AnimationPanel::OnPreview(API::IEventArgs* args)
{
    API::IMovieVisualizer* scene = Scene();
    auto* preview = dynamic_cast<Services::SyncEventArgs*>(args);
    if (scene == nullptr || preview == nullptr)
        return;
    const std::wstring icon = scene->GetItemIcon();
    // Leaving here matters for the file as well: with the same icon given again, the steps below
    // would delete the very file that is to be shown.
    if (preview->GetText() == icon)
        return;
    // The old icon's file is dealt with while its name is still known, before the scene takes the
    // new one.
    if (!icon.empty())
        VisualIconFile::DeleteIfOwned(icon);
    scene->SetItemIcon(preview->GetText());
}

void AnimationPanel::ChangesCheck(API::IEventArgs* args)
{
    // The answer travels back in the event's own arguments: 1 stops the change of skin, 0 lets it
    // go on.
    if (auto* check = dynamic_cast<Services::SkinEventArgs*>(args))
        check->Flag = AskSaveChanges(this) ? 1 : 0;
}

void AnimationPanel::PlayerExit(API::IEventArgs* args)
{
    auto* exit = dynamic_cast<ExitEventArgs*>(args);
    if (exit == nullptr)
        return;
    // Cancel becomes 1 when the user backs out. Refusable is read a second time further down
    // because the question runs its own event loop, and the exit may have become one that cannot
    // be refused by the time it is answered.
    if (exit->Refusable)
        exit->Cancel = AskSaveChanges(this) ? 1 : 0;
    // Closed from outside, before the question or while it was up: the
    // package stays as it is, and the log says whose change is lost.
    API::IMovieVisualizer* scene = Scene();
    // After a save or a No the scene is no longer marked as changed, so nothing is logged for it.
    if (exit->Refusable || scene == nullptr || scene->IsDirty() == 0)
        return;
    const Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    // Without a skin manager both texts stay empty, and the message then speaks of a new one. With
    // a name but no location, the part in brackets is left out.
    const std::wstring name = skins != nullptr ? skins->GetCurrentName() : std::wstring();
    const std::wstring location = skins != nullptr ? skins->GetCurrentLocation() : std::wstring();
    // One being made from the template has neither a name nor a package yet.
    const std::wstring whose = name.empty() && location.empty()
                                   ? std::wstring(L"the new Echoverse")
                                   : L"the Echoverse " + Helpers::LogQuoted(name) +
                                         (location.empty() ? std::wstring() : L" (" + Helpers::LogQuoted(location) + L")");
    Services::LogManager::GetInstance()->LogError(L"The program was closed from outside: the change to " + whose +
                                                  L" was not saved.");
}

void AnimationPanel::OnDoubleClick(wxCommandEvent&)
{
    // Without a task manager the double click is ignored.
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->ToggleDisplayFlag();
}

}  // namespace Sonvia::UI
