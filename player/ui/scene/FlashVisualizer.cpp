/*
 * Drives the scene page: setters become movie calls through SetScene, and the page's messages come
 * back through OnFlashEvent, which hands each known name to its own step. InitMovie loads the page
 * when it is not the current one and then names the movie to show, so later movies reuse the same
 * page. The members mMovie and mItemIcon remember what the room shows, and OnLoadError uses them
 * to tell a current failure from a stale one. Addresses of video pages are resolved on the
 * mVideoPages worker and end in OnVideoResolved, with a stream or with the not-found movie.
 */
#include "FlashVisualizer.h"

#include "FileSystemPath.h"
#include "MovieCommand.h"
#include "MovieReply.h"
#include "SwfStageSize.h"
#include "VideoPage.h"

#include "OpenDialogs.h"

#include "SkinManager.h"
#include "SyncManager.h"
#include "UIResources.h"
#include "ViewWorker.h"
#include "WebClient.h"
#include "logic/PictureFileTypes.h"
#include "api/IBrowserTask.h"
#include "core/CoreImp.h"
#include "engine/CommandArguments.h"
#include "engine/Engine.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/WebFileFetch.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"
#include "settings/PropertyMap.h"

#include <wx/colour.h>
#include <wx/filedlg.h>
#include <wx/gdicmn.h>

#include <atomic>
#include <cmath>
#include <cwctype>
#include <fstream>
#include <iterator>

namespace Sonvia::UI::Controls {
namespace {

// What the scene page says of a picture it could not read.
const std::wstring PictureNotLoaded = L"Error: Picture could not be loaded";

// Empty without a configuration, which callers take as "not set": InitMovie then leaves the log
// off and OnResolveVideo falls back to DefaultVideoHost.
std::wstring AppSetting(const std::wstring& key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    if (configuration == nullptr)
        return std::wstring();
    return configuration->GetConfiguration().GetSection(L"appSettings")->Get(key);
}

std::wstring VisualFolder()
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    return paths != nullptr ? paths->GetVisualFolder() : std::wstring();
}

// An absolute path as it is, anything else inside the visual folder.
std::wstring VisualPath(const std::wstring& name)
{
    if (!name.empty() && name[0] == L'/')
        return name;
    return VisualFolder() + L"/" + name;
}

std::wstring LowerCase(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

// The file name and extension of a path joined with "." ("." for "").
std::wstring NameAndExtension(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // The dot is looked for in the name only, so a dot in a folder does not count: "/a.b/room"
    // gives "room.", and "/a/SONVIA.html" gives "SONVIA.html".
    return name.find(L'.') == std::wstring::npos ? name + L"." : name;
}

const Helpers::WebFileFetch::Kind VideoPageFile{L"video page", L"video page", L"video-page", L"Scene",
                                                FlashVisualizer::MaxVideoPageBytes};

// Worker thread: the stream address a page of the video service names; ""
// when it names none or cannot be had (also offline).
std::wstring FetchStreamAddress(const std::wstring& page, const std::wstring& host, const std::wstring& folder,
                                const std::atomic<bool>* stop)
{
    // The same stop flag goes to the online check and to the download, so a stop request can reach
    // whichever of the two is running.
    Net::WebClient probe(true);
    probe.SetAbortFlag(stop);
    if (!probe.IsOnline())
        return std::wstring();
    Helpers::WebFileFetch download(VideoPageFile, Net::WebClient::FileTransfer(), folder);
    if (!download.Run(page, L"html", stop))
        return std::wstring();
    std::ifstream in(sonvia::ToPath(download.GetPath()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return VideoPage::FindStreamAddress(Helpers::FromUtf8(bytes), host);
}

// Whether the current Echoverse locks its motion ("motionLock").
bool IsMotionLocked()
{
    // Without a manager or a loaded manifest the motion counts as unlocked, and InitMovie then
    // enables the grips.
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    const IO::SkinManifest* manifest = skins != nullptr ? skins->GetCurrentManifest() : nullptr;
    return manifest != nullptr && manifest->motionLock;
}

double LeadingNumber(const std::wstring& text)
{
    return Services::CommandArguments::LeadingNumber(text);
}

}  // namespace

const wchar_t* const FlashVisualizer::ScenePage = L"SONVIA.html";
const wchar_t* const FlashVisualizer::NotFoundMovie = L"NotFound.swf";
const wchar_t* const FlashVisualizer::VideoHostSetting = L"VideoHost";
const wchar_t* const FlashVisualizer::DefaultVideoHost = L"www.video.example";

FlashVisualizer::FlashVisualizer(wxWindow* parent, int port, std::unique_ptr<IFlashHost> host)
    : FlashControl(parent, port, std::move(host)), mVideoPages(std::make_unique<Panels::ViewWorker>(L"video page"))
{
    // The greeting is built from mState when the link asks for it, so it holds the calls recorded
    // up to that moment and not those of construction time.
    GetLink().SetGreeting([this] { return mState.Calls(); });
}

FlashVisualizer::~FlashVisualizer()
{
    // Has to run here and not just in the base destructor: the greeting reads mState and the
    // messages use this class's members, all of which are gone by the time ~FlashControl runs.
    ShutdownLink();
}

void FlashVisualizer::Initialize()
{
    // Throws when no movie player is found; the background is then left as it was.
    Start();
    // The panels' colour; black, as the store sets it, while it is not loaded.
    const wxColour& colour = UIResources::Get().BackColour;
    SetBackground(colour.IsOk() ? colour : *wxBLACK);
}

void FlashVisualizer::Close()
{
    // A finished fetch calls back into this object and would send to the movie, so the worker is
    // stopped before the link closes.
    mVideoPages->Stop();
    FlashControl::Close();
}

void FlashVisualizer::SetPreLoad(int value)
{
    SetScene(L"setPreLoad", "i", value);
}

void FlashVisualizer::SetDirty(int value)
{
    // The page changes the same value with its "SkinDirty" message, so mDirty holds whichever side
    // spoke last.
    mDirty = value;
    SetScene(L"setDirty", "i", value);
}

void FlashVisualizer::SetCurrentItem(const std::wstring& item)
{
    SetScene(L"setCurrentItem", "s", item);
}

std::wstring FlashVisualizer::GetCurrentItem()
{
    // The text parsed here is the empty string BuildInvoke returns at once, not the movie's reply.
    // The same holds for the other getters that parse a CallFunctionWithResult, so do not base a
    // decision on them as if they read the page's state.
    return MovieReply::ParseString(CallFunctionWithResult(L"getCurrentItem", ""));
}

void FlashVisualizer::SetItemIcon(const std::wstring& path)
{
    int width = 0;
    int height = 0;
    // The size is read before the call because it travels with the path; a picture on the web goes
    // out as 0 by 0.
    GetMovieSize(path, width, height);
    SetScene(L"setItemIcon", "sii", path, width, height);
    // OnLoadError compares failed pictures with this path, so it must be exactly the text sent to
    // the page.
    mItemIcon = path;
}

void FlashVisualizer::SetItemVideo(const std::wstring& address, const std::wstring& referrer, int flag)
{
    SetScene(L"setItemVideo", "ssi", address, referrer, flag);
}

void FlashVisualizer::SetItemVideoPath(const std::wstring& address)
{
    SetScene(L"setItemVideoPath", "s", address);
}

void FlashVisualizer::SetErrorIcon(int index, const std::wstring& path)
{
    int width = 0;
    int height = 0;
    GetMovieSize(path, width, height);
    // The key carries the index, so icons of different slots are kept apart: slot 2 goes under
    // "setErrorIcon:2" and does not share a key with slot 0.
    SetScene("setErrorIcon:" + std::to_string(index), 0, L"setErrorIcon", "isii", index, path, width, height);
}

std::wstring FlashVisualizer::GetHitItem(int x, int y)
{
    return MovieReply::ParseString(CallFunctionWithResult(L"getHitItem", "ii", x, y));
}

void FlashVisualizer::SetShowVisualProps(int value)
{
    SetScene(L"setShowVisualProps", "i", value);
}

bool FlashVisualizer::GetShowVisualProps()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getShowVisualProps", ""));
}

void FlashVisualizer::SetShowOptions(int value)
{
    SetScene(L"setShowOptions", "i", value);
}

bool FlashVisualizer::GetShowOptions()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getShowOptions", ""));
}

void FlashVisualizer::SetShowMotionProps(int value)
{
    SetScene(L"setShowMotionProps", "i", value);
}

bool FlashVisualizer::GetShowMotionProps()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getShowMotionProps", ""));
}

void FlashVisualizer::ToggleMenu(int value)
{
    CallFunction(L"toggleMenu", "i", value);
}

void FlashVisualizer::SetLogEnable(int value)
{
    SetScene(L"setLogEnable", "i", value);
}

bool FlashVisualizer::GetLogEnable()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getLogEnable", ""));
}

void FlashVisualizer::SetGripEnable(int value)
{
    SetScene(L"setGripEnable", "i", value);
}

bool FlashVisualizer::GetGripEnable()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getGripEnable", ""));
}

void FlashVisualizer::SetPlayEnable(int value)
{
    SetScene(L"setPlayEnable", "i", value);
}

bool FlashVisualizer::GetPlayEnable()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getPlayEnable", ""));
}

void FlashVisualizer::SetRecordEnable(int value)
{
    SetScene(L"setRecordEnable", "i", value);
}

bool FlashVisualizer::GetRecordEnable()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getRecordEnable", ""));
}

void FlashVisualizer::SetShowItems(int value)
{
    SetScene(L"setShowItems", "i", value);
}

bool FlashVisualizer::GetShowItems()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getShowItems", ""));
}

void FlashVisualizer::SetMotionEnable(int value)
{
    SetScene(L"setMotionEnable", "i", value);
}

bool FlashVisualizer::GetMotionEnable()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getMotionEnable", ""));
}

void FlashVisualizer::SetMotionButtonEnable(int value)
{
    SetScene(L"setMotionButtonEnable", "i", value);
}

bool FlashVisualizer::GetMotionButtonEnable()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getMotionButtonEnable", ""));
}

void FlashVisualizer::SetStatusImage(const std::wstring& path)
{
    SetScene(L"setStatusImage", "s", path);
}

bool FlashVisualizer::GetStatusImage()
{
    return MovieReply::ParseBool(CallFunctionWithResult(L"getStatusImage", ""));
}

void FlashVisualizer::SetStatusText(const std::wstring& text)
{
    SetScene(L"setStatusText", "s", text);
}

std::wstring FlashVisualizer::GetStatusText()
{
    return MovieReply::ParseString(CallFunctionWithResult(L"getStatusText", ""));
}

void FlashVisualizer::AddSound(const std::wstring&)
{
    // Counted before the host check, so the number stays right even when there is no page to tell.
    // The mState change is handed to the link together with the message instead of being made
    // here.
    ++mSoundCount;
    if (GetHost() == nullptr)
        return;
    GetLink().SendState(InvokeDocument::BuildUtf8(L"addSound", "", nullptr, 0), [this] { mState.AddSound(); });
}

void FlashVisualizer::DeleteSound(const std::wstring&, int all)
{
    // Any positive value clears the count, otherwise one sound goes and the count stops at 0: from
    // 3 sounds, all = 0 leaves 2 and all = 1 leaves none.
    if (all > 0)
        mSoundCount = 0;
    else if (mSoundCount > 0)
        --mSoundCount;
    if (GetHost() == nullptr)
        return;
    const InvokeArgument argument(all);
    GetLink().SendState(InvokeDocument::BuildUtf8(L"deleteSound", "i", &argument, 1),
                        [this, all] { mState.DeleteSound(all > 0); });
}

void FlashVisualizer::SetCurrentTime(int time)
{
    Services::Engine* engine = CoreImp::Get().GetEngine();
    // The total length goes along with each time, read afresh from the engine; without an engine
    // it is 0.
    SetScene(L"setCurrentTime", "ii", time, engine != nullptr ? engine->GetTotalTime() : 0);
}

void FlashVisualizer::SetSoundPosition(float x, float y, int index)
{
    // The call numbers sounds one higher than the index given: index 0 is sent as sound 1 under
    // the key "setSoundPosition:1". The key must use the shifted number too, so that it agrees
    // with the sound in the call.
    const int sound = index + 1;
    SetScene("setSoundPosition:" + std::to_string(sound), sound, L"setSoundPosition", "ffi", x, y, sound);
}

void FlashVisualizer::SetListenerPosition(float x, float y)
{
    SetScene(L"setListenerPosition", "ff", x, y);
}

void FlashVisualizer::SetListenerRotation(float degrees)
{
    SetScene(L"setListenerRotation", "f", degrees);
}

void FlashVisualizer::GetSupportedExtensions(std::vector<std::wstring>& extensions)
{
    // Appends, so whatever the caller has already collected in the list stays.
    extensions.push_back(L"swf");
}

void FlashVisualizer::InitMovie(const std::wstring& movie)
{
    // Only the file name is compared, with its case. Before the first load the path is empty and
    // gives ".", which differs, so the page is loaded; after that the name matches and the page is
    // kept.
    if (NameAndExtension(FlashControl::GetMoviePath()) != ScenePage) {
        LoadMovie(VisualPath(ScenePage));
        // Lower-cased first, so "Debug" and "DEBUG" both switch the page's log on; an unset or
        // other level, such as "warn", switches it off.
        const std::wstring level = LowerCase(AppSetting(L"LogLevel"));
        SetLogEnable(level == L"trace" || level == L"debug" || level == L"info" ? 1 : 0);
    }
    SetScene(L"initMovieString", "s", movie);
    // Kept as the exact text sent, because OnLoadError matches the page's report against it.
    mMovie = movie;
    // The movie starts afresh: the picture put in before is no longer shown.
    mItemIcon.clear();
    Services::Engine* engine = CoreImp::Get().GetEngine();
    // A paused engine counts as not playing here, even while IsPlaying is true.
    SetPlayEnable(engine != nullptr && engine->IsPlaying() && !engine->IsPaused() ? 1 : 0);
    SetGripEnable(IsMotionLocked() ? 0 : 1);
    SetStatusText(L"UnLocked");
}

void FlashVisualizer::RequestMovieDescription()
{
    // The returned text is ignored: the answer arrives later as a "GetMovieDescrip" message, and
    // OnMovieDescription announces it through FlashAsyncEvent.
    CallFunctionWithResult(L"getMovieDescrip", "");
}

// Runs on the GUI thread, so the steps may open dialogs and touch windows. Names are matched
// exactly, and a name that is not listed is ignored.
void FlashVisualizer::OnFlashEvent(const std::wstring& name, const std::wstring& arguments)
{
    FlashControl::OnFlashEvent(name, arguments);
    if (name == L"FileBrowser") {
        ChooseVisualFile();
    } else if (name == L"NavigateUrl") {
        NavigateToCreatePage();
    } else if (name == L"SkinDirty") {
        // Everything but exactly "0" means modified, empty arguments included, so an unclear
        // message leads to a save question and not to lost changes.
        mDirty = arguments == L"0" ? 0 : 1;
    } else if (name == L"LoadError") {
        OnLoadError(arguments);
    } else if (name == L"CloseUrl") {
        // Nothing to close: the scene opens no window of its own.
    } else if (name == L"ResolveVideo") {
        OnResolveVideo(arguments);
    } else if (name == L"Version") {
        const float version = static_cast<float>(LeadingNumber(arguments));
        // Infinity and NaN become version 0, which keeps mMovieVersion fit for comparisons.
        mMovieVersion = std::isfinite(version) ? version : 0.0f;
    } else if (name == L"GetMovieDescrip") {
        OnMovieDescription(arguments);
    } else if (name == L"GetItemIcon") {
        mItemIcon = arguments;
    }
}

void FlashVisualizer::GetMovieSize(const std::wstring& path, int& width, int& height)
{
    // Zeroed first, so a web location, which returns before any file is read, reports 0 by 0
    // instead of the caller's old values.
    width = 0;
    height = 0;
    if (Services::IsWebLocation(path))
        return;
    SwfStageSize::Read(sonvia::PathBytes(VisualPath(path)), width, height);
}

std::wstring FlashVisualizer::NotFoundPath()
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    const std::wstring folder = paths != nullptr ? paths->GetApplicationDataFolder() : std::wstring();
    return folder + L"/" + NotFoundMovie;
}

void FlashVisualizer::ShowMessage(const std::wstring& text)
{
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowMessage(text);
}

void FlashVisualizer::ChooseVisualFile()
{
    wxFileDialog dialog(GetParent(), L"Choose An image", wxEmptyString, wxEmptyString, PictureFileTypes,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancelling ends here and leaves the scene as it is.
    if (OpenDialogs::ShowModal(dialog) != wxID_OK)
        return;
    // The preview event of the copy tells the scene panel about it.
    if (Services::SyncManager* sync = CoreImp::Get().GetSyncManager())
        sync->DownloadVisualFile(dialog.GetPath().ToStdWstring(), Services::SyncManager::LocalSource::Allowed);
}

void FlashVisualizer::NavigateToCreatePage()
{
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    if (tasks == nullptr)
        return;
    API::ITask* home = tasks->FindTask(0);
    if (home == nullptr)
        return;
    // The task is brought up before it is asked for its browser, so one that has no browser is
    // still shown, just without navigating.
    tasks->SetTaskVisible(home, true, 0);
    // The identifier asked for and the type cast to must name the same interface, because the cast
    // itself checks nothing.
    auto* browser = static_cast<API::IBrowserTask*>(home->QueryInterface(API::IID_IBrowserTask));
    if (browser != nullptr)
        browser->Navigate(AppSetting(L"SkinCreateUrl"));
}

void FlashVisualizer::OnLoadError(const std::wstring& arguments)
{
    // The pieces are the slot number, the reason and, optionally, the picture's path. With fewer
    // than two there is no reason to show, and the message is dropped.
    const std::vector<std::wstring> pieces = MovieCommand::SplitArguments(arguments);
    if (pieces.size() < 2)
        return;
    // The page may report a picture of the previous Echoverse, whose files the
    // load that replaced it deleted while the page still read them: the room
    // shows something else by now, and nothing is wrong with it.
    if (pieces.size() >= 3 && pieces[1] == PictureNotLoaded) {
        // Cut from the unsplit text, so that a path with commas stays whole. In "2,Error: Picture
        // could not be loaded,a,b.swf" the first two pieces have 1 and 34 characters; with their
        // two commas the path starts at 37 and reads "a,b.swf".
        const std::wstring picture = arguments.substr(pieces[0].size() + pieces[1].size() + 2);
        // The failure counts if it concerns either the movie itself or the picture put into it;
        // only a path that is neither is taken as left over.
        if (picture != mMovie && picture != mItemIcon)
            return;
    }
    SetErrorIcon(InvokeArgument(LeadingNumber(pieces[0])).AsInteger(), NotFoundPath());
    // The page's words: one line each, whatever they hold.
    ShowMessage(pieces.size() == 3 ? Helpers::LogLine(pieces[1]) + L",\n" + Helpers::LogLine(pieces[2])
                                   : Helpers::LogLine(pieces[1]));
}

void FlashVisualizer::OnResolveVideo(const std::wstring& page)
{
    std::wstring host = AppSetting(VideoHostSetting);
    if (host.empty())
        host = DefaultVideoHost;
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    // Only pages of the configured host are fetched; anything else takes the failure path at once.
    // The setting is lower-cased for the comparison, so its spelling in the configuration may vary
    // in case.
    if (VideoPage::HostOf(page) != LowerCase(host) || paths == nullptr) {
        OnVideoResolved(page, std::wstring());
        return;
    }
    // The folder is looked up here and captured by value, so the worker needs no access to the
    // path manager.
    const std::wstring folder = paths->GetTempFolder();
    // Shared ownership keeps the flag alive for as long as the work still reads it through the
    // plain pointer.
    std::shared_ptr<const std::atomic<bool>> stop = mVideoPages->GetStopFlag();
    // Carries the result from work to done: the first writes it, the second reads it afterwards,
    // and whichever lets go last frees it.
    auto stream = std::make_shared<std::wstring>();
    // The video service may never answer: the scene goes on meanwhile.
    mVideoPages->Start([this, page, host, folder, stop, stream] {
        Panels::ViewWorker::Task task;
        // Captures no this, so the fetch itself does not touch the control; only done does.
        task.work = [page, host, folder, stop, stream] { *stream = FetchStreamAddress(page, host, folder, stop.get()); };
        task.done = [this, page, stream] { OnVideoResolved(page, *stream); };
        return task;
    });
}

void FlashVisualizer::OnVideoResolved(const std::wstring& page, const std::wstring& stream)
{
    // An empty stream stands for each kind of failure alike: a foreign host, no connection, a
    // failed download or a page that names no address.
    if (!stream.empty()) {
        SetItemVideoPath(stream);
        return;
    }
    SetErrorIcon(0, NotFoundPath());
    ShowMessage(L"Error: Video could not be loaded,\n" + Helpers::LogLine(page));
}

void FlashVisualizer::OnMovieDescription(const std::wstring& arguments)
{
    const size_t comma = arguments.find(L',');
    // Only the part before the first comma is the flag, and the rest may hold commas: "1,Forest,
    // night" sets 1 and "Forest, night". Without a comma the whole text is the flag and the
    // description is empty.
    mContainsVideo = arguments.substr(0, comma) == L"1" ? 1 : 0;
    mMovieDescription = comma == std::wstring::npos ? std::wstring() : arguments.substr(comma + 1);
    // Fired last, so that a subscriber finds both the flag and the description already up to date.
    FlashAsyncEvent.Fire(nullptr, false);
}

}  // namespace Sonvia::UI::Controls
