#pragma once

#include "AppUpgrader.h"

#include "InfoProvider.h"

#include <wx/app.h>
#include <wx/iconbndl.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxSplashScreen;

namespace Sonvia {

class IServiceCatalog;

namespace UI {
class MainForm;
class PlayerInstance;
}

// The application object of the program Sonvia. OnInit brings the program up
// in a fixed order (crash handlers, image decoders, the core with its
// folders, settings and interface images, the splash screen, the services,
// the main window), then the toolkit's main loop runs until the main window
// is closed, and OnExit closes the services in the core's order.
//
// "-package" or "/package" as the first argument packs the interface images
// into "sonvia.res" and ends with status 0 without a window. A start-up that
// fails shows the "Fatal Error" box and ends with status 1; one that cannot
// open the display says so on standard error and ends with status 1.
//
// One player runs per user: a later start hands its arguments to the
// running one (which takes them once its main window is up, opens them and
// comes to the front) and ends with status 0. A player that does not take
// them in time gets the "Fatal Error" box and status 1 (and never opens
// them); SIGTERM or SIGINT ends a start that waits with status 1. A start
// that fails gives the lock up before its "Fatal Error" box, so that a
// start meanwhile becomes the player.
//
// SIGTERM and SIGINT close the main window the normal way.
//
// The close waits for no worker: the windows and the services let theirs go,
// and the end of the program waits for them a bounded time in all
// (CoreImp::CloseServices). Workers still running then are named in the log,
// and the process ends at once with its status, running nothing they may
// still use (no static destructor, no exit handler).
class SonviaApp : public wxApp {
public:
    // The program: runs a new application object; the process's exit status.
    // Does not return when workers were left running: the process ends.
    static int Main(int argc, char** argv);

    // Called once the main window is up and the main loop is about to start;
    // tests drive the program from there.
    using StartedHook = std::function<void(SonviaApp& app)>;
    static void SetStartedHook(StartedHook hook);
    // Called with the exit status as Main ends, whether it returns or ends
    // the process.
    using EndingHook = std::function<void(int code)>;
    static void SetEndingHook(EndingHook hook);

    SonviaApp();
    ~SonviaApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;
    void OnFatalException() override;
    // Any arguments are accepted; the start-up reads them itself.
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // The desktop's "open" hooks: a file or an address to open.
    void OpenFile(const wxString& path);
    void OpenUrl(const wxString& address);

    // A close from outside the window (SIGTERM, SIGINT): closes the main
    // window the normal way once the code that put up a box has returned
    // (MainForm::RequestClose); during start-up, once the window is up. A box
    // that is open is answered with Cancel, and nothing refuses the close.
    void RequestClose();

    UI::MainForm* GetMainForm() const;
    bool IsPackageMode() const { return mPackageMode; }
    bool WasSplashShown() const { return mSplashShown; }

private:
    void RunStartup();
    // False when a running player took the arguments (this process ends).
    bool ClaimInstance();
    // Arguments a later start handed over; on the channel's thread.
    void OnHandedArguments(std::vector<std::string> arguments);
    void Fail(const std::wstring& text);
    void Report(bool error, const std::wstring& text);
    void InstallCloseSignals();
    void RemoveCloseSignals();

    std::vector<std::wstring> mArguments;
    Helpers::InfoProvider mInfo;
    UI::AppUpgrader mUpgrader;
    std::unique_ptr<IServiceCatalog> mCatalog;
    std::unique_ptr<UI::PlayerInstance> mInstance;
    // Why this process runs without the instance lock, for the log.
    std::wstring mInstanceNote;
    // This process took the instance lock: no other run of the program
    // makes files in the user's folders meanwhile.
    bool mIsPlayer = false;
    wxWeakRef<wxSplashScreen> mSplash;
    wxIconBundle mIcons;
    bool mPackageMode = false;
    bool mSplashShown = false;
    bool mCloseRequested = false;
    // The start-up is over and the main loop runs.
    bool mStarted = false;
    bool mCurlStarted = false;
    int mExitCode = -1;
};

}  // namespace Sonvia
