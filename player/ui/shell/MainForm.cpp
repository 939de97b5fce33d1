#include "MainForm.h"

#include "BasePanel.h"
#include "BoxTurns.h"
#include "CrashSignals.h"
#include "InfoDialog.h"
#include "MarshalEvent.h"
#include "OpenDialogs.h"
#include "OpenRequests.h"
#include "UIResources.h"

#include "Library.h"
#include "SyncManager.h"
#include "api/IBrowserTask.h"
#include "api/IMovieVisualizer.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "events/TaskEventArgs.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/CommandManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include "WindowHelpers.h"
#include "WebLocation.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/recguard.h>
#include <wx/sizer.h>

namespace Sonvia::UI {
namespace {

MainForm* gInstance = nullptr;

constexpr int kMiniWidth = 350;
const wxSize kMinimumClient(720, 700);

int HeightOf(const wxWindow* window)
{
    return window != nullptr ? window->GetSize().GetHeight() : 0;
}

std::wstring AppSetting(const wchar_t* key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

// The last path segment of an address or path, without query, fragment or
// extension, and its extension in lower case.
void SplitName(const std::wstring& target, std::wstring& stem, std::wstring& extension)
{
    std::wstring path = target.substr(0, target.find_first_of(L"?#"));
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    stem = dot == std::wstring::npos ? name : name.substr(0, dot);
    extension = dot == std::wstring::npos ? std::wstring() : sonvia::LowerExtension(name.substr(dot + 1));
}

}  // namespace

wxBEGIN_EVENT_TABLE(MainForm, wxFrame)
    EVT_IDLE(MainForm::OnIdle)
    EVT_CLOSE(MainForm::OnClose)
    EVT_KEY_DOWN(MainForm::OnKeyDown)
    EVT_MAXIMIZE(MainForm::OnMaximize)
    EVT_SIZE(MainForm::OnSize)
    EVT_COMMAND(wxID_ANY, MarshalEventType, MainForm::OnMarshalledCommand)
wxEND_EVENT_TABLE()

int MainForm::Task_ModeChangedHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    mForm->OnTaskModeChanged(args);
    return 0;
}

MainForm::MainForm()
    // A caption and a resize border: without them the window manager gives
    // the user no way to move, resize or close the window.
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL),
      mMarshaller(this),
      mModeHandler(this)
{
    gInstance = this;
    OpenRequests::SetMainWindow(this);
    SetBackgroundColour(UIResources::Get().BackColour);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    try {
        CreatePanels();
    } catch (...) {
        // No destructor runs for a window that never came up: nothing may
        // go on pointing at it.
        Detach();
        throw;
    }
    const wxImage& logo = UIResources::Get().GetImage("logo_32.png");
    if (logo.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(logo));
        SetIcon(icon);
    }
    mCloseWhileOpen = std::make_unique<CloseWhileOpen>(*this, [this] { RequestClose(CloseFrom::User); });
}

MainForm::~MainForm()
{
    Detach();
}

void MainForm::Detach()
{
    // Nothing may be posted to this window any more.
    mMarshaller.Shutdown();
    mCloseWhileOpen.reset();
    if (CoreImp::Get().GetEventMarshaller() == this)
        CoreImp::Get().SetEventMarshaller(nullptr);
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->ModeChanged.Unsubscribe(&mModeHandler);
    OpenRequests::SetMainWindow(nullptr);
    if (gInstance == this)
        gInstance = nullptr;
}

MainForm* MainForm::GetInstance()
{
    return gInstance;
}

void MainForm::CreatePanels()
{
    SetClientSize(1080, 700);
    SetMinClientSize(kMinimumClient);
    SetName("MainForm");
    SetTitle("SONVIA");

    RegisterComponents();
    mPanels = mParts.CreatePanels(this);
    mPanels.menu->SetName("mMenuPanel");
    mPanels.main->SetName("mMainPanel");
    mPanels.tool->SetName("mToolPanel");
    mPanels.task->SetName("mTaskPanel");
    mPanels.animation->SetName("mAnimationPanel");
    mPanels.roomModel->SetName("mRoomModelPanel");
    mPanels.skinSource->SetName("mSkinSourcePanel");
    mPanels.advert->SetName("mAdvertPanel");
    mPanels.status->SetName("mStatusPanel");

    // (Bottom alignment beside wxEXPAND means nothing and the toolkit
    // asserts on it, so the sizers carry wxEXPAND alone.)
    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    mPanels.menu->SetMinSize(wxSize(mPanels.menu->GetMinSize().GetWidth(), 10));
    leftColumn->Add(mPanels.menu, 0, wxEXPAND);
    mPanels.tool->SetSize(wxSize(350, mPanels.tool->GetSize().GetHeight()));
    leftColumn->Add(mPanels.tool, 1, wxEXPAND);

    mSceneColumn = new wxBoxSizer(wxVERTICAL);
    mPanels.roomModel->SetMinSize(wxSize(350, 35));
    mSceneColumn->Add(mPanels.roomModel, 0, wxEXPAND);
    mPanels.animation->SetMinSize(wxSize(350, 350));
    mSceneColumn->Add(mPanels.animation, 0, wxEXPAND);
    mPanels.skinSource->SetMinSize(wxSize(350, mPanels.skinSource->GetMinSize().GetHeight()));
    mSceneColumn->Add(mPanels.skinSource, 0, wxEXPAND);
    mPanels.advert->SetMinSize(wxSize(350, 300));
    mSceneColumn->Add(mPanels.advert, 1, wxEXPAND);

    auto* contentColumn = new wxBoxSizer(wxVERTICAL);
    mPanels.task->SetMinSize(wxSize(778, 50));
    contentColumn->Add(mPanels.task, 0, wxEXPAND);
    contentColumn->Add(mPanels.main, 1, wxEXPAND);

    auto* middleRow = new wxBoxSizer(wxHORIZONTAL);
    middleRow->Add(mSceneColumn, 0, wxEXPAND);
    middleRow->Add(contentColumn, 1, wxEXPAND | wxLEFT, 1);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(leftColumn, 0, wxEXPAND);
    top->Add(middleRow, 1, wxEXPAND);
    top->Add(mPanels.status, 0, wxEXPAND);
    SetSizer(top);
    Centre(wxBOTH);

    InitializePanels();
    // The menu bar the menu panel made takes its height from the client area.
    SetClientSize(1080, 700);
    SetMinClientSize(kMinimumClient);
    SavedClientSize = GetMiniModeSize();
}

void MainForm::RegisterComponents()
{
    mParts.RegisterTasks();
    mParts.RegisterStreamHandlers();
    mParts.RegisterImporters();
    if (Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration()) {
        // A first run writes the defaults.
        if (!configuration->HasOptionsFile())
            configuration->SaveOptions();
        configuration->GetOptions().FireChanged(0);
    }
}

void MainForm::InitializePanels()
{
    CoreImp::Get().SetEventMarshaller(this);
    for (BasePanel* panel : {mPanels.main, mPanels.tool, mPanels.task, mPanels.roomModel, mPanels.skinSource,
                             mPanels.advert, mPanels.status, mPanels.animation, mPanels.menu}) {
        if (panel != nullptr)
            panel->Initialize();
    }
    mParts.ImportSkins();
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->ModeChanged.Subscribe(&mModeHandler);
}

void MainForm::ClosePanels()
{
    for (BasePanel* panel : {mPanels.menu, mPanels.main, mPanels.animation, mPanels.tool, mPanels.task,
                             mPanels.roomModel, mPanels.skinSource, mPanels.advert, mPanels.status}) {
        if (panel != nullptr)
            panel->Close();
    }
}

wxSize MainForm::GetMiniModeSize() const
{
    return wxSize(kMiniWidth, HeightOf(mPanels.menu) + HeightOf(mPanels.tool) + HeightOf(mPanels.roomModel) +
                                  HeightOf(mPanels.status) + 350);
}

wxSize MainForm::FitToDisplay(const wxSize& frame, const wxSize& area)
{
    if (frame.GetWidth() <= area.GetWidth() && frame.GetHeight() <= area.GetHeight())
        return frame;
    return wxSize(frame.GetWidth() >= area.GetWidth() ? area.GetWidth() + 3 : frame.GetWidth(),
                  frame.GetHeight() >= area.GetHeight() ? area.GetHeight() + 3 : frame.GetHeight());
}

void MainForm::SetGuiThreadId(std::thread::id id)
{
    mMarshaller.SetGuiThread(id);
}

void MainForm::Marshal(API::IEventHandler* handler, API::IEventArgs* args)
{
    mMarshaller.Marshal(handler, args);
}

void MainForm::OpenPath(const wxString& path)
{
    CoreImp& core = CoreImp::Get();
    const std::wstring text = path.ToStdWstring();
    // Playlist and song files: the playlist manager opens them and tells what fails.
    Services::PlaylistManager* playlists = core.GetPlaylistManager();
    if (playlists != nullptr && playlists->OpenLocation(text))
        return;
    Services::CommandManager* commands = core.GetCommandManager();
    if (commands == nullptr)
        return;
    int scheme = 0;
    std::wstring target = commands->ExecuteUrl(text, &scheme, Services::CommandManager::Origin::User);
    if (target.empty())
        target = text;
    if (scheme != 1)
        return;
    std::wstring stem;
    std::wstring extension;
    SplitName(target, stem, extension);
    if (extension != L"sns")
        return;
    Services::TaskManager* tasks = core.GetTaskManager();
    API::ITask* home = tasks != nullptr ? tasks->FindTask(0) : nullptr;
    if (home == nullptr)
        return;
    tasks->SetTaskVisible(home, true, 0);
    if (auto* browser = dynamic_cast<API::IBrowserTask*>(home))
        browser->Navigate(AppSetting(L"SkinUrl") + L"S" + stem);
}

void MainForm::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    CoreImp& core = CoreImp::Get();
    // The web engine loads in the main loop, with a crash handler of its own.
    if (!mCrashHandlersKept)
        mCrashHandlersKept = CrashSignals::KeepOnAlternateStack();
    // Whatever runs here may put a box up or close the window, so only one
    // thing at a time and never from inside the loop of something open (the
    // code that opened it is still on its way).
    if (mTornDown || core.IsExiting() || BoxTurns::IsHeld() || OpenDialogs::Count() != 0)
        return;
    wxRecursionGuard working(mIdleWorking);
    if (working.IsInside())
        return;
    if (mClosePending) {
        CloseNow();
        return;
    }
    if (OpenDialogs::IsClosing())
        return;
    if (!mSetUp) {
        mSetUp = true;
        SetUpOnScreen();
    }
    // Messages told while another box was up, or before the window was.
    if (BoxTurns::ShowNext()) {
        event.RequestMore();
        return;
    }
    if (Services::CommandManager* commands = core.GetCommandManager())
        commands->ProcessPendingCommands();
    // Paths handed to the program, one at a time: a box one of them shows
    // is closed before the next is opened.
    if (BoxTurns::IsFree() && OpenRequests::HasPending()) {
        OpenNext();
        event.RequestMore();
        return;
    }
    if (!BoxTurns::IsFree())
        return;
    // What the program was opened with comes in first: the question about
    // an empty library comes only when that did not fill it. A playlist file
    // or a package from the web comes in from a thread of its own; its end
    // wakes this handler again.
    Services::PlaylistManager* playlists = core.GetPlaylistManager();
    Services::SyncManager* sync = core.GetSyncManager();
    if (!mAskedAboutLibrary && (playlists == nullptr || !playlists->IsImportingPlaylistFiles()) &&
        (sync == nullptr || !sync->IsFetching())) {
        mAskedAboutLibrary = true;
        PromptImportIfLibraryEmpty();
    }
    IdleStarted = true;
}

void MainForm::RequestClose(CloseFrom from)
{
    OpenDialogs::BeginClosing();
    if (from == CloseFrom::Outside) {
        mCloseFromOutside = true;
        // A close asking its questions now (Quit, the close box) goes on
        // once the question has ended.
        CoreImp::Get().MakeCloseUnrefusable();
    }
    // A close under way asks its own questions (save the scene?); ending one
    // of them is its answer, not a new request.
    if (mClosing)
        return;
    mClosePending = true;
    wxWakeUpIdle();
}

void MainForm::CloseNow()
{
    mClosePending = false;
    // The close's own questions may go up, unless nobody is there to answer
    // them; a close from outside cannot be vetoed.
    if (!mCloseFromOutside)
        OpenDialogs::EndClosing();
    mClosing = true;
    Close(mCloseFromOutside);
    mClosing = false;
    // Kept open (a player-exit handler said no): boxes may go up again.
    if (!mTornDown)
        OpenDialogs::EndClosing();
}

void MainForm::OpenNext()
{
    const wxString path = OpenRequests::TakeNext();
    if (!path.empty()) {
        OpenPath(path);
    } else if (Services::StatusManager* status = CoreImp::Get().GetStatusManager()) {
        status->ShowMessage(std::wstring(L"Could not load the Echoverse."));
    }
}

// The first idle pass, once the window is on the screen.
void MainForm::SetUpOnScreen()
{
    CoreImp& core = CoreImp::Get();
    SetWindowStyle(GetWindowStyle());
    SendSizeEvent();
    Freeze();
    if (Services::TaskManager* tasks = core.GetTaskManager()) {
        tasks->SetTaskVisibleById(1, true, 0);
        tasks->SetTaskVisibleById(0, true, 0);
        tasks->ClearHistory();
        // The task bar's Back and Forward follow the emptied histories.
        tasks->FireTaskUpdated();
    }
    Thaw();
    Refresh();
    UpdateWindowUI(wxUPDATE_UI_RECURSE | wxUPDATE_UI_FROMIDLE);
}

void MainForm::PromptImportIfLibraryEmpty()
{
    Services::Library* library = CoreImp::Get().GetLibrary();
    if (library == nullptr)
        return;
    int rows = 0;
    try {
        rows = library->GetSongTable().numRows();
    } catch (const Exception& error) {
        Services::LogManager::GetInstance()->LogError(L"The library could not be read: " + error.GetMessage());
        return;
    }
    if (rows != 0)
        return;
    InfoDialog box(this, "Your music library is empty!  Do you want to import music now?", "Import Music",
                   wxYES_NO | wxICON_INFORMATION);
    const int answer = box.ShowModal();
    if (answer == wxID_YES && !mTornDown)
        mParts.ShowImportOptions(this);
}

void MainForm::OnSize(wxSizeEvent&)
{
    Freeze();
    Layout();
    RefreshScenePanel();
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    mParts.UpdateStatusPanel(mPanels.status, IsMaximized(), tasks != nullptr && tasks->IsMiniMode());
    if (mPanels.menu != nullptr)
        mPanels.menu->Refresh();
    Thaw();
}

// Makes the scene's view repaint itself at its size.
void MainForm::RefreshScenePanel()
{
    if (!IdleStarted || mPanels.animation == nullptr)
        return;
    const wxSize size = mPanels.animation->GetSize();
    mPanels.animation->SetSize(wxSize(size.GetWidth(), size.GetHeight() + 1));
    mPanels.animation->SetSize(size);
}

void MainForm::OnMaximize(wxMaximizeEvent& event)
{
    event.Skip();
    const int index = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    const wxSize fitted = FitToDisplay(GetSize(), area.GetSize());
    if (fitted != GetSize())
        SetSize(fitted);
}

void MainForm::OnKeyDown(wxKeyEvent& event)
{
    if (mPanels.main != nullptr)
        mPanels.main->GetEventHandler()->ProcessEvent(event);
}

void MainForm::OnTaskModeChanged(API::IEventArgs* args)
{
    CoreImp& core = CoreImp::Get();
    Services::TaskManager* tasks = core.GetTaskManager();
    if (tasks == nullptr)
        return;
    auto* taskArgs = dynamic_cast<TaskEventArgs*>(args);
    const bool resize = taskArgs != nullptr && taskArgs->Flag != 0;

    Freeze();
    const bool mini = tasks->IsMiniMode();
    if (!mini && tasks->IsTaskVisible(5) == 1)
        tasks->SetTaskVisibleById(0, true, 0);
    if (mini) {
        if (API::IMovieVisualizer* scene = core.GetActiveVisualizer()) {
            scene->SetShowVisualProps(false);
            scene->SetShowMotionProps(false);
        }
    }
    mSceneColumn->Show(mPanels.advert, !mini);
    mSceneColumn->Show(mPanels.skinSource, !mini);
    mSceneColumn->Layout();
    const wxSize earlier = SavedClientSize;
    SavedClientSize = GetClientSize();
    Thaw();

    if (resize) {
        SetMinClientSize(mini ? GetMiniModeSize() : kMinimumClient);
        SetClientSize(mini ? GetMiniModeSize() : earlier);
        Helpers::SetWindowStyleBit(this, wxRESIZE_BORDER, !mini);
    }
    Refresh();
}

void MainForm::OnMarshalledCommand(wxCommandEvent& event)
{
    switch (event.GetInt()) {
    case OpenRequestValue:
        // Waits its turn behind the requests before it.
        OpenRequests::Open(event.GetString());
        break;
    case MarshalRequestValue:
        try {
            mMarshaller.RunRequest(static_cast<std::uint64_t>(event.GetExtraLong()));
        } catch (...) {
            // Reported like an exception of any other handler; the caller has
            // been released already.
            if (wxTheApp == nullptr || !wxTheApp->OnExceptionInMainLoop()) {
                if (wxTheApp != nullptr)
                    wxTheApp->ExitMainLoop();
            }
        }
        break;
    default:
        break;
    }
}

void MainForm::OnClose(wxCloseEvent& event)
{
    if (mTornDown) {
        event.Skip();
        return;
    }
    // Asked from inside the loop of something that is open: that ends, and
    // the close follows once the code that opened it has returned.
    if (OpenDialogs::Count() != 0 && event.CanVeto()) {
        event.Veto();
        RequestClose(CloseFrom::User);
        return;
    }
    CoreImp& core = CoreImp::Get();
    // A player-exit handler may keep the program open, unless the close
    // cannot be vetoed; then nothing is torn down.
    if (!core.CanClose(event.CanVeto()) && event.CanVeto()) {
        event.Veto();
        return;
    }
    mTornDown = true;
    mMarshaller.Shutdown();
    OpenRequests::Drop();
    OpenDialogs::CancelAll();
    try {
        mParts.UnregisterImporters();
        mParts.StopEngine();
        ClosePanels();
        Helpers::DestroyNativeControlWindows();
        mParts.UnregisterStreamHandlers();
        mParts.DeleteComponents();
    } catch (const Exception& error) {
        Services::LogManager::GetInstance()->LogError(L"Closing the main window: " + error.GetMessage());
    } catch (const std::exception& error) {
        Services::LogManager::GetInstance()->LogError(L"Closing the main window: " + Helpers::FromUtf8(error.what()));
    }
    if (Services::TaskManager* tasks = core.GetTaskManager())
        tasks->ModeChanged.Unsubscribe(&mModeHandler);
    core.ProcessPendingEvents();
    mParts.EndWebProcesses();
    Destroy();
    if (wxTheApp != nullptr)
        wxTheApp->ExitMainLoop();
}

}  // namespace Sonvia::UI
