/*
 * Drives the toolkit from inside a test: runs its events, sends real input through the X server,
 * answers or leaves modal boxes, and brings the core up and down. The waiting helpers rest on
 * RunUntil, which alternates between a condition and ProcessEvents on the calling thread.
 * ModalAnswers answers a dialog before it is shown; RunAndLeaveBox switches that off for one
 * command and works the real box from a timer. ShellCore lends its own objects to the one CoreImp
 * and takes them back when it ends.
 */
#include "FileSystemPath.h"
#include "GuiTesting.h"

#include "X11Screen.h"
#include "BoxText.h"
#include "ProgramHome.h"

#include "CoreTestSupport.h"
#include "InfoProvider.h"
#include "ServiceCatalog.h"
#include "SkinManager.h"
#include "UIResources.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "GuiThreadPost.h"
#include "OpenDialogs.h"
#include "helpers/ThreadReaper.h"
#include "helpers/Utf8Text.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

namespace Sonvia::Testing {
namespace {

std::mutex gExceptionLock;
std::vector<std::string> gExceptions;

}  // namespace

void RecordMainLoopException(const std::string& text)
{
    std::lock_guard<std::mutex> guard(gExceptionLock);
    gExceptions.push_back(text);
}

std::vector<std::string> TakeMainLoopExceptions()
{
    std::lock_guard<std::mutex> guard(gExceptionLock);
    std::vector<std::string> taken;
    // The swap leaves the shared list empty, so an exception is handed out once and does not show
    // up in a later test's check.
    taken.swap(gExceptions);
    return taken;
}

void ProcessEvents()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop != nullptr) {
        while (loop->Pending())
            loop->Dispatch();
    }
    // Posted events and one idle pass come after the window system's queue is drained. Idle work
    // that asks for another round gets it on the next call.
    if (wxTheApp != nullptr) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

bool RunUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // The condition is tested before the clock: one that already holds succeeds even with a
    // timeout of 0, and one met during the last round still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ProcessEvents();
        // Blocks until something arrives (or a short while passes), so the
        // loop does not spin while another thread works.
        if (loop != nullptr && !condition())
            loop->DispatchTimeout(5);
    }
    return true;
}

bool RunUntilWorkEnded(const std::wstring& name, int timeoutMilliseconds)
{
    // The name is looked for among the workers still running, so a worker that has not started yet
    // looks the same as one that ended. Start the work before calling this.
    return RunUntil(
        [&name] {
            const std::vector<std::wstring> running = Helpers::ThreadReaper::WaitForAll(std::chrono::milliseconds(5));
            return std::find(running.begin(), running.end(), name) == running.end();
        },
        timeoutMilliseconds);
}

bool LoadEchoverse(const std::wstring& path, int timeoutMilliseconds)
{
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    if (skins == nullptr)
        return false;
    // -1 means still loading, 0 failed, 1 loaded. The callback shares ownership, so a load that
    // ends after the timeout still writes to live memory rather than to a stack frame that is
    // gone.
    auto ended = std::make_shared<int>(-1);
    std::wstring location = path;
    skins->LoadSkin(location, false, false, [ended](bool loaded) { *ended = loaded ? 1 : 0; });
    return RunUntil([ended] { return *ended != -1; }, timeoutMilliseconds) && *ended == 1;
}

bool EndWorkers()
{
    UI::GuiThreadPost::Close();
    const std::vector<std::wstring> running = Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30));
    for (const std::wstring& name : running)
        std::fprintf(stderr, "a worker the tests let go still runs: %s\n", Helpers::ToUtf8(name).c_str());
    return running.empty();
}

const char* NameOf(Leave leave)
{
    switch (leave) {
    case Leave::Escape:
        return "Escape";
    case Leave::CloseBox:
        return "the close box";
    case Leave::FromOutside:
        return "a close from outside";
    case Leave::Return:
        return "Return";
    }
    return "";
}

void LeaveBox(wxDialog& box, Leave leave)
{
    switch (leave) {
    case Leave::Escape:
    case Leave::Return: {
        // Without a window manager the keys go where the pointer is: on the
        // box's text, where a click does nothing.
        wxWindow* target = &box;
        for (wxWindow* child : box.GetChildren()) {
            if (dynamic_cast<wxStaticText*>(child) != nullptr) {
                target = child;
                break;
            }
        }
        Click(target);
        wxUIActionSimulator().Char(leave == Leave::Escape ? WXK_ESCAPE : WXK_RETURN);
        break;
    }
    case Leave::CloseBox:
        gtk_window_close(GTK_WINDOW(box.GetHandle()));
        break;
    case Leave::FromOutside:
        UI::OpenDialogs::CancelAll();
        break;
    }
}

bool RunAndLeaveBox(const std::function<void()>& command, Leave leave)
{
    // A way that does not end the box fails the test, not holds it.
    constexpr int NotEnded = -2;
    // Weak, because the command may destroy its dialog as soon as it ends; the timer then finds
    // null instead of a dangling pointer.
    wxWeakRef<wxDialog> box;
    bool left = false;
    bool failed = false;
    std::chrono::steady_clock::time_point leftAt;
    auto modalOnScreen = [] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog != nullptr && dialog->IsModal() && dialog->IsShownOnScreen())
                return dialog;
        }
        return static_cast<wxDialog*>(nullptr);
    };
    wxTimer watch;
    // The command blocks in the box's own modal loop, so the work is done by ticks inside that
    // loop. The first ticks wait for a modal box to appear, one tick leaves it, and later ones
    // check that it ended and that nothing else came up in its place.
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!left) {
            box = modalOnScreen();
            if (box == nullptr)
                return;
            // Set before the box is left, so a tick that arrives while LeaveBox is still at work
            // does not leave it a second time.
            left = true;
            leftAt = std::chrono::steady_clock::now();
            LeaveBox(*box, leave);
        } else if (box != nullptr && box->IsModal()) {
            if (std::chrono::steady_clock::now() - leftAt > std::chrono::seconds(30)) {
                failed = true;
                box->EndModal(NotEnded);
            }
        } else if (wxDialog* after = modalOnScreen()) {
            // What the box led to (it was answered after all): no part of
            // leaving it, and not left up.
            failed = true;
            // Ending it lets the blocked command return. If the command opens several more boxes
            // in turn, later ticks end those as well.
            after->EndModal(wxID_CANCEL);
        }
    });
    // Otherwise Enter would answer the box unseen, and the timer would never find one to leave.
    ModalAnswers::Get().StandAside(true);
    watch.Start(20);
    command();
    watch.Stop();
    ModalAnswers::Get().StandAside(false);
    ProcessEvents();
    return left && !failed;
}

void Click(wxWindow* window)
{
    if (window == nullptr)
        return;
    const wxRect rect = window->GetScreenRect();
    wxUIActionSimulator pointer;
    // The middle in screen coordinates: a window at x 100 that is 50 wide is clicked at x 125.
    pointer.MouseMove(rect.GetX() + rect.GetWidth() / 2, rect.GetY() + rect.GetHeight() / 2);
    pointer.MouseClick();
}

void SendCloseBox(wxTopLevelWindow& window)
{
    GdkWindow* drawn = gtk_widget_get_window(window.GetHandle());
    Display* x = GDK_WINDOW_XDISPLAY(drawn);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(drawn);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs: the first names the protocol, the second is its
    // time stamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is this program.
    XSendEvent(x, GDK_WINDOW_XID(drawn), False, NoEventMask, &event);
    XFlush(x);
}

void PressWithControl(wxTopLevelWindow& window, unsigned long keySymbol)
{
    GdkWindow* drawn = gtk_widget_get_window(window.GetHandle());
    Display* x = GDK_WINDOW_XDISPLAY(drawn);
    const KeyCode control = XKeysymToKeycode(x, XK_Control_L);
    const KeyCode key = XKeysymToKeycode(x, keySymbol);
    // Requests on one connection are carried out in order: the keys go where
    // the focus was given.
    gdk_x11_display_error_trap_push(gdk_window_get_display(drawn));
    // The server refuses the focus with an error if the window is not viewable, and GDK's usual
    // handler would end the process on it; the trap keeps the test running.
    XSetInputFocus(x, GDK_WINDOW_XID(drawn), RevertToPointerRoot, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(drawn));
    // Control goes down first and up last, so the key arrives with the modifier held. The last
    // argument is a delay, and CurrentTime is 0: no wait.
    XTestFakeKeyEvent(x, control, True, CurrentTime);
    XTestFakeKeyEvent(x, key, True, CurrentTime);
    XTestFakeKeyEvent(x, key, False, CurrentTime);
    XTestFakeKeyEvent(x, control, False, CurrentTime);
    XFlush(x);
}

wxTopLevelWindow* TopWindowOnScreen()
{
    wxTopLevelWindow* top = nullptr;
    // Goes through the whole list on purpose: a later match replaces an earlier one, so the newest
    // window wins.
    for (wxWindow* window : wxTopLevelWindows) {
        auto* shown = dynamic_cast<wxTopLevelWindow*>(window);
        if (shown != nullptr && shown->IsShownOnScreen() && gtk_widget_get_mapped(shown->GetHandle()))
            top = shown;
    }
    return top;
}

bool SaveScreenshot(wxWindow* window, const std::string& artifactName)
{
    if (window == nullptr)
        return false;
    // Outstanding painting is carried out first, so that the capture does not show stale content.
    window->Update();
    ProcessEvents();
    const wxRect rect = window->GetScreenRect();
    X11Screen screen;
    return screen.SaveCapture(ArtifactPath(artifactName).string(), rect.GetX(), rect.GetY(), rect.GetWidth(),
                              rect.GetHeight());
}

std::filesystem::path BuiltAppDataFolder()
{
    return SONVIA_TEST_APP_DATA;
}

std::filesystem::path BuiltImagesFolder()
{
    return SONVIA_TEST_IMAGES;
}

ModalAnswers& ModalAnswers::Get()
{
    static ModalAnswers answers;
    return answers;
}

void ModalAnswers::Clear()
{
    // Only the queues and the record are emptied; mAside keeps its value.
    mAnswers.clear();
    mTexts.clear();
    mShown.clear();
}

int ModalAnswers::Enter(wxDialog* dialog)
{
    // wxID_NONE tells the toolkit to show the dialog as usual; another value becomes ShowModal's
    // result without showing it. Tested first, so a box shown for real uses up no queued answer or
    // text.
    if (mAside)
        return wxID_NONE;
    Shown shown{dialog->GetTitle(), wxString()};
    long style = 0;
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        shown.text = UI::BoxText::WholeMessage(*box);
        style = box->GetMessageDialogStyle();
        shown.style = style;
    }
    // Texts and answers are separate queues: a text waits for the next text prompt, while an
    // answer goes to whichever dialog comes next. With "abc" and wxID_CANCEL queued, a prompt gets
    // "abc" and is then cancelled.
    if (auto* prompt = dynamic_cast<wxTextEntryDialog*>(dialog)) {
        if (!mTexts.empty()) {
            prompt->SetValue(mTexts.front());
            mTexts.erase(mTexts.begin());
        }
    }
    mShown.push_back(shown);
    if (!mAnswers.empty()) {
        const int answer = mAnswers.front();
        mAnswers.erase(mAnswers.begin());
        return answer;
    }
    // The style stays 0 for anything but a message box, so a text prompt falls through to OK, as
    // does a box with only OK and Cancel.
    return (style & wxYES_NO) != 0 ? wxID_NO : wxID_OK;
}

// Members are destroyed in reverse order, so the home outlives the objects declared after it. The
// core holds plain pointers to the catalog and the info provider, so both must live until the
// destructor has withdrawn them.
struct ShellCore::State {
    TemporaryHome home;
    DeliveryReset delivery;
    ServiceCatalog catalog;
    Helpers::InfoProvider info;
};

ShellCore::ShellCore(bool withServices) : ShellCore(withServices, {}) {}

ShellCore::ShellCore(bool withServices, const std::vector<std::pair<std::string, std::string>>& appSettings)
    : mState(std::make_unique<State>())
{
    std::filesystem::create_directories(mState->home.Settings());
    // The online service on a loopback port nothing answers (nothing leaves
    // the machine), unless the test's own keys say otherwise.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"LogLevel", "trace"},
        {"ServiceHost", "127.0.0.1"},
        {"ServiceDomain", "127.0.0.1"},
        {"HomeUrl", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/sonvia/home"}};
    for (const auto& setting : appSettings) {
        // Searches the added keys too, so of a key given twice the last value wins. {"LogLevel",
        // "info"} replaces "trace" in place instead of writing a second entry.
        auto known = std::find_if(keys.begin(), keys.end(), [&](const auto& key) { return key.first == setting.first; });
        if (known != keys.end())
            known->second = setting.second;
        else
            keys.push_back(setting);
    }
    std::string settings = "<configuration><appSettings>";
    for (const auto& [key, value] : keys)
        settings += "<add key=\"" + key + "\" value=\"" + value + "\"/>";
    WriteWholeFile(mState->home.Settings() / "Sonvia.exe.config", settings + "</appSettings></configuration>");
    CoreImp& core = CoreImp::Get();
    // The settings file and these objects are in place before Initialize runs, and the services
    // are created last, on a core that is already set up.
    core.SetServiceCatalog(&mState->catalog);
    core.SetInfoProvider(&mState->info);
    core.SetResourceStore(&UI::UIResources::Get());
    // Runs posted events only, not the window system's input. The application object must exist
    // whenever the core calls it.
    core.SetEventPump([] { wxTheApp->ProcessPendingEvents(); });
    core.Initialize(sonvia::FromPath(BuiltAppDataFolder()), true, false);
    if (withServices)
        core.CreateServices();
}

ShellCore::~ShellCore()
{
    CoreImp& core = CoreImp::Get();
    // An exception that escaped a destructor would end the whole test binary. Caught here, it
    // fails the running test, and the pointers below are still withdrawn before mState is freed.
    try {
        core.CloseServices();
    } catch (const Sonvia::Exception& error) {
        ADD_FAILURE() << error.GetMessageUtf8();
    }
    core.SetServiceCatalog(nullptr);
    core.SetInfoProvider(nullptr);
    core.SetEventPump(nullptr);
}

const std::filesystem::path& ShellCore::Home() const
{
    return mState->home.Root();
}

std::filesystem::path ShellCore::Logs() const
{
    return mState->home.Logs();
}

}  // namespace Sonvia::Testing
