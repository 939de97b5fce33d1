#pragma once

#include <wx/modalhook.h>
#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxDialog;
class wxTopLevelWindow;
class wxWindow;

namespace Sonvia::Testing {

// Helpers of the in-process GUI tests (link sonvia_gui_test_main, which
// starts a private X server, the toolkit and an event loop, and fails the
// running test on any toolkit assertion).

// Runs the toolkit's events (pending, posted and idle) until the condition
// holds; false when it still does not after the time.
bool RunUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 10000);
// Runs what is pending now, idle events included.
void ProcessEvents();
// A real pointer click (XTest) at the middle of the window; the events it
// causes still have to be run (RunUntil).
void Click(wxWindow* window);
// What a window manager sends when the user clicks the window's close box
// (WM_DELETE_WINDOW), through the X server; the window must be on the screen.
void SendCloseBox(wxTopLevelWindow& window);
// Ctrl and the key (an X key symbol) pressed and let go through the X server
// (XTest), with the keyboard's focus given to the window first, as a window
// manager gives it to the window on top; the window must be on the screen.
// Nothing of the toolkit runs meanwhile.
void PressWithControl(wxTopLevelWindow& window, unsigned long keySymbol);
// The window of the program on top: of its top-level windows on the screen,
// the one made last (a box over the dialog it came from); null when none is.
wxTopLevelWindow* TopWindowOnScreen();
// The window's pixels as a PNG file among the test artefacts.
bool SaveScreenshot(wxWindow* window, const std::string& artifactName);
// Runs the toolkit's events until no worker of that name is at its work any
// more (Helpers::ThreadReaper); false when one still is after the time.
bool RunUntilWorkEnded(const std::wstring& name, int timeoutMilliseconds = 30000);
// Makes the package the current Echoverse as the program does (read away
// from the GUI thread), running the toolkit's events until the load ended:
// true when it loaded.
bool LoadEchoverse(const std::wstring& path, int timeoutMilliseconds = 30000);
// The end of a test process, as the program's: the workers the tests let go
// post nothing more to the GUI thread, and they are waited for a bounded
// time. False, with their names on standard error, when some still run: the
// process must then end without running code they may still use.
bool EndWorkers();

// The application data folder of the build tree ("sonvia.res" inside), and
// the loose interface images it was packed from.
std::filesystem::path BuiltAppDataFolder();
std::filesystem::path BuiltImagesFolder();

// How a user leaves a box or a prompt without choosing a button.
enum class Leave {
    Escape,       // a real key press (XTest) on the box
    CloseBox,     // the close request the window manager's close box sends
    FromOutside,  // the program is asked to close (OpenDialogs::CancelAll)
    Return,       // a real Return key press on the box: its default button
};
const char* NameOf(Leave leave);
// Leaves the box, which is up and on the screen, that way.
void LeaveBox(wxDialog& box, Leave leave);
// Runs `command`, which puts up a modal box or prompt, with that box shown
// for real instead of answered (ModalAnswers stands aside meanwhile), and
// leaves it that way once it is on the screen. False when no box came up,
// or the way did not end it (it is ended after half a minute then, so that
// the test goes on to fail).
bool RunAndLeaveBox(const std::function<void()>& command, Leave leave);

// Every modal dialog the code under test opens is answered without being
// shown: with the next queued answer, else No for a yes/no question and OK
// otherwise. What was asked is kept.
class ModalAnswers : public wxModalDialogHook {
public:
    struct Shown {
        wxString caption;
        wxString text;
        long style = 0;  // of a message box
    };

    static ModalAnswers& Get();

    void Queue(int answer) { mAnswers.push_back(answer); }
    // While set, boxes are shown for real, neither answered nor kept.
    void StandAside(bool aside) { mAside = aside; }
    // The text the next text prompt is given before it is answered.
    void QueueText(const wxString& text) { mTexts.push_back(text); }
    const std::vector<Shown>& GetShown() const { return mShown; }
    void Clear();

    int Enter(wxDialog* dialog) override;

private:
    std::vector<int> mAnswers;
    std::vector<wxString> mTexts;
    std::vector<Shown> mShown;
    bool mAside = false;
};

// Exceptions that reached the application's main-loop hook, as text.
std::vector<std::string> TakeMainLoopExceptions();

// The core brought up for one test in a private home: folders, settings
// (trace logging), the interface images of the build, and with services
// the program's services through its catalog. Closed again at the end.
class ShellCore {
public:
    explicit ShellCore(bool withServices = true);
    // With these "appSettings" keys in "Sonvia.exe.config" as well.
    ShellCore(bool withServices, const std::vector<std::pair<std::string, std::string>>& appSettings);
    ~ShellCore();
    ShellCore(const ShellCore&) = delete;
    ShellCore& operator=(const ShellCore&) = delete;

    const std::filesystem::path& Home() const;
    std::filesystem::path Logs() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

}  // namespace Sonvia::Testing
