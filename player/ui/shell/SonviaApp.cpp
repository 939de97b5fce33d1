#include "SonviaApp.h"

#include "BoxTurns.h"
#include "CAutoRelease.h"
#include "CloseSignals.h"
#include "CrashSignals.h"
#include "ErrorDialog.h"
#include "ExceptionReport.h"
#include "FileSystemPath.h"
#include "FrameParts.h"
#include "GuiThreadPost.h"
#include "LeftoverFiles.h"
#include "MainForm.h"
#include "OpenDialogs.h"
#include "OpenArguments.h"
#include "OpenRequests.h"
#include "PlayerInstance.h"
#include "StartupSwitches.h"
#include "ToolkitArguments.h"
#include "ToolkitLog.h"
#include "UIResources.h"

#include "Library.h"
#include "ServiceCatalog.h"
#include "SkinManager.h"
#include "WebClient.h"
#include "StatusImageWriter.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include <curl/curl.h>

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/splash.h>
#include <wx/strconv.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace Sonvia {
namespace {

// The toolkit started and the application's own start-up ran.
bool gInitialized = false;

SonviaApp::StartedHook& Hook()
{
    static SonviaApp::StartedHook hook;
    return hook;
}

SonviaApp::EndingHook& Ending()
{
    static SonviaApp::EndingHook hook;
    return hook;
}

// The status, as the process ends or Main returns it.
int End(int code)
{
    if (Ending())
        Ending()(code);
    if (CoreImp::Get().WorkersLeftRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

void LogTrace(const std::wstring& text)
{
    Services::LogManager::GetInstance()->LogTrace(text);
}

void AddImageHandler(wxImageHandler* handler)
{
    if (wxImage::FindHandler(handler->GetType()) == nullptr)
        wxImage::AddHandler(handler);
    else
        delete handler;
}

// A failed check of the toolkit is logged; its own modal box would stop a
// run without a user.
void LogAssertFailure(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message)
{
    const wxString text =
        wxString::Format("wx assertion failed at %s:%d in %s(): %s %s", file, line, function, condition, message);
    std::fprintf(stderr, "%s\n", text.utf8_str().data());
    Services::LogManager::GetInstance()->LogError(text.ToStdWstring());
}

}  // namespace

int SonviaApp::Main(int argc, char** argv)
{
    // The toolkit's messages while it starts go to standard error, never into
    // a box: without a display such a box fails and the message is lost. The
    // toolkit drops this target once it has started; OnInit sets the program's.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    UI::FrameParts::NoteLoadedThreads();
    gInitialized = false;
    wxApp::SetInstance(new SonviaApp());
    std::vector<char*> arguments = UI::ToolkitArguments::Hand(argc, argv);
    int count = argc;
    const int code = wxEntry(count, arguments.data());
    if (gInitialized)
        return End(code);
    // The toolkit could not start (it said why): no window, no box.
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "SONVIA cannot start: the display \"%s\" cannot be opened, so no window can be shown.\n",
                 display != nullptr ? display : "");
    return End(1);
}

void SonviaApp::SetStartedHook(StartedHook hook)
{
    Hook() = std::move(hook);
}

void SonviaApp::SetEndingHook(EndingHook hook)
{
    Ending() = std::move(hook);
}

SonviaApp::SonviaApp() : mCatalog(std::make_unique<ServiceCatalog>(true)) {}

SonviaApp::~SonviaApp()
{
    CoreImp& core = CoreImp::Get();
    if (core.GetServiceCatalog() == mCatalog.get())
        core.SetServiceCatalog(nullptr);
    if (core.GetInfoProvider() == &mInfo)
        core.SetInfoProvider(nullptr);
    if (core.GetAppUpgrader() == &mUpgrader)
        core.SetAppUpgrader(nullptr);
}

void SonviaApp::OnInitCmdLine(wxCmdLineParser&) {}

bool SonviaApp::OnCmdLineParsed(wxCmdLineParser&)
{
    return true;
}

bool SonviaApp::OnInit()
{
    // Before anything the toolkit may log: its messages never go into a box.
    UI::ToolkitLog::Install();
    UI::CAutoRelease pool;
    pool.Create();
    wxHandleFatalExceptions(true);
    gInitialized = true;
    SetAppName("SONVIA");
    wxSetAssertHandler(&LogAssertFailure);
    mCurlStarted = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    Net::WebClient::SetGuiThread(std::this_thread::get_id());
    // The names the toolkit hands over (dialogs, drops) read as the
    // program's paths do, whatever the locale or G_FILENAME_ENCODING say.
    static wxMBConvUTF8 fileNames(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    wxConvFileName = &fileNames;
    for (int i = 0; i < argc; ++i)
        mArguments.push_back(UI::ToolkitArguments::Text(argv[i]));
    InstallCloseSignals();

    RunStartup();
    pool.Release();
    return true;
}

void SonviaApp::RunStartup()
{
    UI::CAutoRelease pool;
    pool.Create();
    CoreImp& core = CoreImp::Get();
    UI::MainForm* form = nullptr;
    // Messages told while the window is being built go up once it is.
    UI::BoxTurns::HoldDuringStartup(true);
    try {
        UI::CrashSignals::Install();
        AddImageHandler(new wxGIFHandler());
        AddImageHandler(new wxJPEGHandler());
        AddImageHandler(new wxPNGHandler());
        AddImageHandler(new wxICOHandler());
        mPackageMode = UI::StartupSwitches::IsPackageMode(mArguments);
        // Before the first of the program's threads (the instance channel's
        // listener is the first): the choice may set the environment.
        if (!mPackageMode)
            UI::FrameParts::PrepareWebViews();
        // Before anything of the user's is read: a later start only hands on.
        if (!mPackageMode && !ClaimInstance())
            return;

        core.SetInfoProvider(&mInfo);
        core.SetAppUpgrader(&mUpgrader);
        core.SetServiceCatalog(mCatalog.get());
        core.SetResourceStore(&UI::UIResources::Get());
        // The toolkit's queued events only: no idle pass (the main window's
        // first one belongs to the main loop).
        core.SetEventPump([] {
            if (wxTheApp != nullptr)
                wxTheApp->ProcessPendingEvents();
        });
        core.Initialize(std::wstring(), true, mPackageMode);
        if (!mInstanceNote.empty())
            Services::LogManager::GetInstance()->LogError(L"One running player: " + mInstanceNote);
        // The player alone: what a run that did not end left of its
        // temporary files goes before anything of this run is made.
        if (mIsPlayer && core.GetPathManager() != nullptr) {
            UI::LeftoverFiles::RemoveAll(UI::LeftoverFiles::Of(*core.GetPathManager()));
            Services::SkinManager::RemoveLeftStages(*core.GetPathManager());
        }
        if (mPackageMode) {
            core.CloseServices();
            mExitCode = 0;
            return;
        }

        const UI::UIResources& look = UI::UIResources::Get();
        for (const char* name : {"logo_48.png", "logo_32.png", "logo_16.png"}) {
            const wxImage& image = look.GetImage(name);
            if (image.IsOk()) {
                wxIcon icon;
                icon.CopyFromBitmap(wxBitmap(image));
                mIcons.AddIcon(icon);
            }
        }

        const wxImage& splash = look.GetImage("splash.png");
        if (!UI::StartupSwitches::IsDebuggerAttached() && splash.IsOk()) {
            mSplash = new wxSplashScreen(wxBitmap(splash), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 6000, nullptr,
                                         wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER);
            mSplash->SetTitle("SONVIA");
            mSplash->SetIcons(mIcons);
            mSplashShown = true;
            wxYield();
        }

        core.CreateServices();
        if (Services::StatusManager* status = core.GetStatusManager())
            status->SetImageWriter(&Helpers::WriteStatusImage);
        if (Services::PathManager* paths = core.GetPathManager())
            UI::CrashSignals::SetLogFile(sonvia::PathBytes(paths->GetLogFolder() + L"/app.log"));

        form = new UI::MainForm();
        form->SetIcons(mIcons);
        form->SetGuiThreadId(std::this_thread::get_id());
        // The output device the options name is opened away from the window,
        // now that the window can hear how it went.
        if (Services::Engine* engine = core.GetEngine())
            engine->StartOutputDevice();
        // What start-up did to the user's files (a library or settings kept
        // aside) is told first, once the window is up, before anything asks
        // about the library.
        if (Services::StatusManager* status = core.GetStatusManager()) {
            for (const std::wstring& note : core.TakeUserNotes())
                status->ShowMessage(note);
        }
        wxLog::EnableLogging(UI::StartupSwitches::IsDumpReportsEnabled(std::getenv("SN_DUMP_REPORTS")));
        SetTopWindow(form);
        if (mSplash)
            mSplash->SetWindowStyle(mSplash->GetWindowStyle() | wxFRAME_NO_TASKBAR);
        form->Show();
        form->Centre(wxBOTH);
        form->Refresh();
        form->Update();
        core.ProcessPendingEvents();
        // Later starts have waited for the window; from now on their requests are taken.
        if (mInstance)
            mInstance->Open([] { return !CoreImp::Get().IsExiting(); });
        // Opened by the window at its first idle time, after the messages
        // that waited for it; a box it shows is then the only one up.
        if (mArguments.size() > 1)
            UI::OpenRequests::Open(UI::OpenArguments::Resolve(mArguments[1], UI::OpenArguments::WorkingFolder()));
        // A library another program locked meanwhile fails the start, also
        // where the failure was only logged.
        if (Services::Library* library = core.GetLibrary())
            library->EndStart();
        if (mSplashShown)
            LogTrace(L"Splash screen close.");
        LogTrace(L"Starting main loop");
    } catch (const Exception& error) {
        Fail(L"A fatal error occurred while trying to start the application: " + error.GetMessage());
    } catch (...) {
        Fail(L"An unknown error occurred while trying to start the application.");
    }
    pool.Release();
    if (mExitCode >= 0) {
        if (form != nullptr && UI::MainForm::GetInstance() == form)
            form->Destroy();
        return;
    }
    UI::BoxTurns::HoldDuringStartup(false);
    mStarted = true;
    if (mCloseRequested)
        form->RequestClose(UI::MainForm::CloseFrom::Outside);
    if (Hook())
        Hook()(*this);
}

bool SonviaApp::ClaimInstance()
{
    const std::wstring folder = UI::OpenArguments::WorkingFolder();
    std::vector<std::string> handed;
    for (size_t i = 1; i < mArguments.size(); ++i)
        handed.push_back(sonvia::PathBytes(UI::OpenArguments::Resolve(mArguments[i], folder)));
    mInstance = std::make_unique<UI::PlayerInstance>();
    UI::InstanceChannel::SendOptions sending;
    // SIGTERM or SIGINT ends a start that waits for the running player.
    sending.stop = UI::CloseSignals::PendingDescriptor();
    sending.onWaiting = [] {
        std::fprintf(stderr, "Waiting for the running player to take the request (SIGTERM or Ctrl-C ends this start).\n");
    };
    std::string note;
    const UI::PlayerInstance::Claim claim = mInstance->Take(
        handed, [this](std::vector<std::string> arguments) { OnHandedArguments(std::move(arguments)); }, note,
        sending, [](const std::string& text) { Services::LogManager::GetInstance()->LogError(Helpers::FromUtf8(text)); });
    switch (claim) {
    case UI::PlayerInstance::Claim::First:
        mIsPlayer = true;
        return true;
    case UI::PlayerInstance::Claim::HandedOver:
        mExitCode = 0;
        return false;
    case UI::PlayerInstance::Claim::Stopped:
        std::fprintf(stderr, "Ended by a signal before the running player took the request; nothing was opened.\n");
        mExitCode = 1;
        return false;
    case UI::PlayerInstance::Claim::Alone:
        mInstanceNote = Helpers::FromUtf8(note);
        std::fprintf(stderr, "%s\n", note.c_str());
        return true;
    case UI::PlayerInstance::Claim::Failed:
        break;
    }
    throw Exception(L"The player that runs did not take the request: " + Helpers::FromUtf8(note));
}

void SonviaApp::OnHandedArguments(std::vector<std::string> arguments)
{
    // Opened as the desktop's open hooks open them: held in order, and the
    // main window opens them one at a time once nothing of it is open.
    CallAfter([this, arguments = std::move(arguments)] {
        if (CoreImp::Get().IsExiting())
            return;
        LogTrace(L"Another start handed over " + std::to_wstring(arguments.size()) + L" argument(s)");
        for (const std::string& argument : arguments)
            UI::OpenRequests::Open(wxString(sonvia::PathText(argument)));
        UI::MainForm* form = UI::MainForm::GetInstance();
        // A window still being built is shown by the start-up.
        if (form == nullptr || !mStarted)
            return;
        if (form->IsIconized())
            form->Iconize(false);
        form->Show();
        form->Raise();
    });
}

void SonviaApp::Fail(const std::wstring& text)
{
    mExitCode = 1;
    Services::LogManager::GetInstance()->LogError(text);
    std::fprintf(stderr, "%s\n", Helpers::ToUtf8(text).c_str());
    // Packing runs without a user to answer a box.
    if (mPackageMode)
        return;
    // While the box is up a later start becomes the player, rather than
    // hand its request to this one, which will never open it.
    if (mInstance)
        mInstance->Release();
    // The box goes over the splash screen while that is up, and the splash
    // stays up until the box is closed: it would close itself when its time
    // is up, and a box must not outlive its parent. A splash that has closed
    // already is no parent.
    wxWindow* parent = nullptr;
    if (mSplash && mSplash->IsShown() && !IsScheduledForDestruction(mSplash.get())) {
        mSplash->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent&) {});
        mSplash->Raise();
        parent = mSplash.get();
    }
    UI::ErrorDialog box(parent, text, "Fatal Error", wxOK | wxICON_ERROR);
    box.ShowModal();
    if (mSplash)
        mSplash->Destroy();
}

int SonviaApp::OnRun()
{
    if (mExitCode >= 0)
        return mExitCode;
    const int code = wxApp::OnRun();
    return code;
}

int SonviaApp::OnExit()
{
    RemoveCloseSignals();
    // A start from now on becomes the player rather than hand on to this one.
    if (mInstance)
        mInstance->Release();
    UI::FrameParts::EndWebProcesses();
    // The workers the windows let go bring nothing back any more.
    UI::GuiThreadPost::Close();
    CoreImp& core = CoreImp::Get();
    try {
        core.CloseServices();
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.GetMessageUtf8().c_str());
    }
    // The program's log has closed.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    UI::CrashSignals::SetLogFile(std::string());
    // A worker left running may still be inside a transfer.
    if (mCurlStarted && !core.WorkersLeftRunning())
        curl_global_cleanup();
    mCurlStarted = false;
    return wxApp::OnExit();
}

void SonviaApp::Report(bool error, const std::wstring& text)
{
    Services::LogManager::GetInstance()->LogError(text);
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    if (status == nullptr)
        return;
    if (error)
        status->ShowError(text);
    else
        status->ShowMessage(text);
}

bool SonviaApp::OnExceptionInMainLoop()
{
    const UI::ExceptionReport report =
        UI::ExceptionReport::Describe(UI::ExceptionReport::Hook::MainLoop, std::current_exception());
    Report(report.box == UI::ExceptionReport::Box::Error, report.text);
    return report.continueLoop;
}

void SonviaApp::OnUnhandledException()
{
    const UI::ExceptionReport report =
        UI::ExceptionReport::Describe(UI::ExceptionReport::Hook::Unhandled, std::current_exception());
    Report(report.box == UI::ExceptionReport::Box::Error, report.text);
}

void SonviaApp::OnFatalException()
{
    const UI::ExceptionReport report = UI::ExceptionReport::Describe(UI::ExceptionReport::Hook::Fatal, nullptr);
    Report(true, report.text);
}

void SonviaApp::OpenFile(const wxString& path)
{
    UI::OpenRequests::Open(path);
}

void SonviaApp::OpenUrl(const wxString& address)
{
    UI::OpenRequests::Open(address);
}

UI::MainForm* SonviaApp::GetMainForm() const
{
    return UI::MainForm::GetInstance();
}

void SonviaApp::RequestClose()
{
    UI::MainForm* form = GetMainForm();
    if (form == nullptr || !mStarted) {
        // The window is not up yet: its boxes end, and the start-up hands the
        // request on once it is (a failed start ends all the same).
        UI::OpenDialogs::BeginClosing();
        mCloseRequested = true;
        return;
    }
    form->RequestClose(UI::MainForm::CloseFrom::Outside);
}

void SonviaApp::InstallCloseSignals()
{
    UI::CloseSignals::Install([this] { RequestClose(); });
}

void SonviaApp::RemoveCloseSignals()
{
    UI::CloseSignals::Remove();
}

}  // namespace Sonvia
