/*
 * Forks the test process, runs the real program in the child under a script and gathers in the
 * parent what it left behind. In the child, AnsweringHook deals with modal dialogs while
 * ScriptDriver works through the steps, and both report through Note. The two processes share no
 * memory: notes, standard output and standard error travel through files in the program's home,
 * which Run reads once the child has been reaped. RunInChild has to install the hooks before
 * SonviaApp::Main, which does not return until the program is over.
 */
#include "ChildProgram.h"

#include "X11Screen.h"
#include "BoxText.h"

#include "MainForm.h"
#include "SonviaApp.h"
#include "WebClient.h"

#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Sonvia::Testing {
namespace {

using Clock = std::chrono::steady_clock;

// Opened by RunInChild in the child; in the parent it stays null and Note does nothing.
FILE* gNotes = nullptr;

// Every thread's stack of a program that did not end in time, by the
// debugger where the machine has one: what it waits for is the fault.
std::string ThreadStacks(pid_t pid)
{
    // Without gdb the command prints nothing and the result is empty. The time limit keeps a
    // debugger that hangs itself from holding up the test run.
    const std::string command = "command -v gdb >/dev/null 2>&1 && timeout 120 gdb -nx -batch -p " +
                                std::to_string(pid) + " -ex 'thread apply all bt' 2>&1";
    FILE* debugger = ::popen(command.c_str(), "r");
    if (debugger == nullptr)
        return std::string();
    std::string stacks;
    char chunk[4096];
    // Reading goes on past the limit, dropping the data: a debugger blocked on a full pipe would
    // not end, and pclose waits for it. The size is tested before appending, so the text can pass
    // the limit by less than one chunk.
    for (size_t read; (read = std::fread(chunk, 1, sizeof chunk, debugger)) > 0;) {
        // Enough for every thread of the program and its libraries.
        if (stacks.size() < 512 * 1024)
            stacks.append(chunk, read);
    }
    ::pclose(debugger);
    return stacks;
}

void Note(const std::string& text)
{
    if (gNotes == nullptr)
        return;
    std::fprintf(gNotes, "%s\n", text.c_str());
    // Flushed line by line, so that the notes written so far survive when the program is killed or
    // dies by a signal.
    std::fflush(gNotes);
}

// A chooser takes its message as its title only once it is shown.
std::string TitleOf(wxDialog* dialog)
{
    if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog); chooser != nullptr && dialog->GetTitle().empty())
        return chooser->GetMessage().utf8_string();
    if (auto* chooser = dynamic_cast<wxDirDialog*>(dialog); chooser != nullptr && dialog->GetTitle().empty())
        return chooser->GetMessage().utf8_string();
    return dialog->GetTitle().utf8_string();
}

long MessageStyleOf(wxDialog* dialog)
{
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    // 0 for a dialog that is no message box, which makes DefaultAnswer choose OK.
    return box != nullptr ? box->GetMessageDialogStyle() : 0;
}

// What a user's first choice would be: No for a yes/no question, else OK.
int DefaultAnswer(wxDialog* dialog)
{
    return (MessageStyleOf(dialog) & wxYES_NO) != 0 ? wxID_NO : wxID_OK;
}

// Answers every modal box without showing it, except those of the titles
// the script shows.
class AnsweringHook : public wxModalDialogHook {
public:
    AnsweringHook(std::vector<int> answers, std::vector<ProgramScript::Shown> shown)
        : mAnswers(std::move(answers)), mShown(std::move(shown))
    {
    }

    // The result steers ShowModal: wxID_NONE lets the dialog run for real, any other id is
    // returned to the caller at once without showing it. Dialogs already up are looked for first,
    // then the script's titles, and what is left is answered.
    int Enter(wxDialog* dialog) override
    {
        // A class of the toolkit may pass its base's ShowModal here again.
        for (Up& up : mUp) {
            // A nested call for the same dialog just counts. With two calls the depth is 2, the
            // first Exit takes it to 1 and the second to 0, so "shown" and "ended" are each noted
            // once.
            if (up.dialog == dialog) {
                ++up.depth;
                return wxID_NONE;
            }
        }
        const std::string title = TitleOf(dialog);
        // Noted for answered dialogs as well as shown ones, as long as another is up for real.
        if (!mUp.empty())
            Note("stacked " + title + " over " + mUp.back().title);
        if (const ProgramScript::Shown* shown = Find(title)) {
            Note("shown " + title);
            mUp.push_back({dialog, title, 1});
            if (shown->untilIdle)
                EndOnceIdle(dialog);
            if (shown->signal != 0)
                SignalOnceRunning(dialog, shown->signal);
            return wxID_NONE;
        }
        std::string text;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            text = UI::BoxText::WholeMessage(*box).utf8_string();
        Note("dialog " + title + ": " + text);
        // Shown dialogs use up no answers. With wxID_YES queued and two yes/no boxes answered, the
        // first gets Yes and the second the default No.
        if (mNext < mAnswers.size())
            return mAnswers[mNext++];
        return DefaultAnswer(dialog);
    }

    void Exit(wxDialog* dialog) override
    {
        const auto it =
            std::find_if(mUp.begin(), mUp.end(), [dialog](const Up& up) { return up.dialog == dialog; });
        // Either the dialog has no entry here, or an outer ShowModal of the same dialog is still
        // running.
        if (it == mUp.end() || --it->depth > 0)
            return;
        Note("ended " + it->title);
        mUp.erase(it);
    }

private:
    const ProgramScript::Shown* Find(const std::string& title) const
    {
        // Titles must match exactly, and the first entry wins when a title was given twice. The
        // pointer stays valid because mShown does not change after construction.
        for (const ProgramScript::Shown& shown : mShown) {
            if (shown.title == title)
                return &shown;
        }
        return nullptr;
    }

    static void EndOnceIdle(wxDialog* dialog)
    {
        // Held by pointer because the handler is a copied, non-mutable lambda, yet must keep its
        // count from one event to the next.
        auto idle = std::make_shared<int>(0);
        dialog->Bind(wxEVT_IDLE, [dialog, idle](wxIdleEvent& event) {
            event.Skip();
            if (!dialog->IsModal())
                return;
            // The first idle event raises the count to 1 and asks for another, which might
            // otherwise not come until some new input; the second ends the dialog. By then idle
            // work queued behind this handler has had a turn.
            if (++*idle < 2) {
                event.RequestMore();
                return;
            }
            dialog->EndModal(DefaultAnswer(dialog));
        });
    }

    static void SignalOnceRunning(wxDialog* dialog, int signal)
    {
        auto raised = std::make_shared<bool>(false);
        dialog->Bind(wxEVT_IDLE, [dialog, signal, raised](wxIdleEvent& event) {
            event.Skip();
            // The flag is set before the signal is raised, so an idle event arriving while the
            // signal is being handled cannot raise it twice.
            if (*raised || !dialog->IsModal())
                return;
            *raised = true;
            Note("signal " + std::to_string(signal));
            ::raise(signal);
        });
    }

    // The dialogs shown for real that are up, innermost last.
    struct Up {
        wxDialog* dialog;
        std::string title;
        int depth;
    };

    std::vector<int> mAnswers;
    std::vector<ProgramScript::Shown> mShown;
    std::vector<Up> mUp;
    // Index of the next unused answer.
    size_t mNext = 0;
};

// Runs the script's steps from a timer on the GUI thread.
class ScriptDriver : public wxEvtHandler {
public:
    ScriptDriver(SonviaApp& app, std::vector<ProgramScript::Step> steps) : mApp(app), mSteps(std::move(steps)), mTimer(this)
    {
        Bind(wxEVT_TIMER, &ScriptDriver::OnTick, this);
        mStepStart = Clock::now();
        mTimer.Start(20);
    }

private:
    void OnTick(wxTimerEvent&)
    {
        // An action may run the event loop itself, as Screenshot does with wxYield, and the timer
        // then ticks inside it. Such a tick is dropped, so no step starts before the current
        // action has returned.
        if (mBusy)
            return;
        mBusy = true;
        // Checks that hold follow each other within one tick, but an action ends the tick, so the
        // event loop can handle what it caused before the next step looks.
        while (mNext < mSteps.size()) {
            const ProgramScript::Step& step = mSteps[mNext];
            if (step.action) {
                // Written before the action runs, so it comes ahead of any notes the action makes.
                Note("done " + step.name);
                ++mNext;
                // The next step's time starts here, before the action: if the action takes 3
                // seconds, a following 10 second check has 7 left.
                mStepStart = Clock::now();
                step.action(mApp);
                break;
            }
            if (step.check(mApp)) {
                Note("ok " + step.name);
                ++mNext;
                mStepStart = Clock::now();
                continue;
            }
            // Reached after the check has failed, so each check is tried at least once, however
            // late the tick comes. A timeout drops all remaining steps, which also stops the timer
            // below.
            if (Clock::now() - mStepStart > std::chrono::milliseconds(step.timeoutMilliseconds)) {
                Note("timeout " + step.name);
                mNext = mSteps.size();
                mApp.RequestClose();
            }
            break;
        }
        if (mNext >= mSteps.size())
            mTimer.Stop();
        mBusy = false;
    }

    SonviaApp& mApp;
    std::vector<ProgramScript::Step> mSteps;
    wxTimer mTimer;
    size_t mNext = 0;
    Clock::time_point mStepStart;
    bool mBusy = false;
};

wxWindow* FindByName(const std::string& name)
{
    UI::MainForm* form = UI::MainForm::GetInstance();
    if (form == nullptr)
        return nullptr;
    if (form->GetName() == name)
        return form;
    return wxWindow::FindWindowByName(name, form);
}

}  // namespace

bool MainWindowUp(SonviaApp& app)
{
    return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown() && app.GetMainForm()->IsIdleStarted();
}

ProgramScript& ProgramScript::WaitFor(const std::string& name, Check check, int timeoutMilliseconds)
{
    // A step has either a check or an action, and the driver tells them apart by whether the
    // action is empty.
    mSteps.push_back({name, std::move(check), nullptr, timeoutMilliseconds});
    return *this;
}

ProgramScript& ProgramScript::Then(const std::string& name, Action action)
{
    mSteps.push_back({name, nullptr, std::move(action), 0});
    return *this;
}

ProgramScript& ProgramScript::Click(const std::string& windowName)
{
    // The window is looked up when the step runs, not when the script is written, so it may be
    // created by an earlier step. A missing window is noted and the script goes on.
    return Then("click " + windowName, [windowName](SonviaApp&) {
        wxWindow* window = FindByName(windowName);
        if (window == nullptr) {
            Note("missing window " + windowName);
            return;
        }
        const wxRect rect = window->GetScreenRect();
        wxUIActionSimulator pointer;
        pointer.MouseMove(rect.GetX() + rect.GetWidth() / 2, rect.GetY() + rect.GetHeight() / 2);
        pointer.MouseClick();
    });
}

ProgramScript& ProgramScript::Screenshot(const std::string& artifactName)
{
    return Then("screenshot " + artifactName, [artifactName](SonviaApp&) {
        UI::MainForm* form = UI::MainForm::GetInstance();
        if (form == nullptr)
            return;
        // Repaints what is pending and lets queued events run, so that the capture shows the
        // window's current state.
        form->Update();
        wxYield();
        const wxRect rect = form->GetScreenRect();
        X11Screen screen;
        const std::string path = ArtifactPath(artifactName).string();
        Note(screen.SaveCapture(path, rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight())
                 ? "screenshot " + path
                 : "screenshot failed " + path);
    });
}

ProgramScript& ProgramScript::Close()
{
    return Then("close", [](SonviaApp& app) { app.RequestClose(); });
}

ProgramScript& ProgramScript::Answer(int id)
{
    mAnswers.push_back(id);
    return *this;
}

ProgramScript& ProgramScript::ShowDialogs(const std::string& title)
{
    mShownDialogs.push_back({title, false, 0});
    return *this;
}

ProgramScript& ProgramScript::ShowDialogsUntilIdle(const std::string& title)
{
    mShownDialogs.push_back({title, true, 0});
    return *this;
}

ProgramScript& ProgramScript::SignalDuringDialogs(const std::string& title, int signal)
{
    mShownDialogs.push_back({title, false, signal});
    return *this;
}

bool ProgramOutcome::HasNote(const std::string& note) const
{
    for (const std::string& line : notes) {
        if (line == note)
            return true;
    }
    return false;
}

bool ProgramOutcome::HasNoteStartingWith(const std::string& prefix) const
{
    for (const std::string& line : notes) {
        // A line shorter than the prefix compares as different, so it needs no length test.
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

std::string ProgramOutcome::Describe() const
{
    std::ostringstream text;
    text << "finished " << finished << ", exited " << exited << ", exit code " << exitCode << ", signal " << signal
         << "\nnotes:\n";
    for (const std::string& line : notes)
        text << "  " << line << "\n";
    text << "stderr:\n" << standardError << "\nlog:\n" << log;
    if (!stacksWhenKilled.empty())
        text << "\nthe program's threads when it was killed:\n" << stacksWhenKilled;
    return text.str();
}

ChildProgram::ChildProgram(ProgramHome& home, ProgramScript script, std::vector<std::string> arguments)
    : mHome(home), mScript(std::move(script)), mArguments(std::move(arguments))
{
}

ProgramOutcome ChildProgram::Run(int timeoutMilliseconds)
{
    const std::string notesFile = (mHome.Root() / "notes.txt").string();
    // The child inherits copies of the stdio buffers; text still waiting in them would be written
    // by both processes.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ProgramOutcome outcome;
    // No child was started: the outcome keeps its defaults, not finished and with exit code -1.
    if (pid < 0)
        return outcome;
    if (pid == 0)
        RunInChild(notesFile);

    int status = 0;
    bool finished = true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    // WNOHANG returns 0 while the child runs, so this polls every 20 ms. The child is asked about
    // before the deadline is tested, so one that has just ended counts as finished even when time
    // is up.
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (Clock::now() >= deadline) {
            // The stacks have to be read while the process still exists, hence before the kill.
            // The blocking waitpid after it reaps the child and fills in the status used below.
            outcome.stacksWhenKilled = ThreadStacks(pid);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            finished = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    outcome.finished = finished;
    // A child that returns 3 gives exited true, exit code 3 and signal 0; one killed at the
    // deadline gives exited false, exit code -1 and signal SIGKILL.
    outcome.exited = WIFEXITED(status);
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // The child is gone by now, so nothing more is added to its files while they are read.
    std::istringstream notes(ReadFileText(notesFile));
    std::string line;
    while (std::getline(notes, line))
        outcome.notes.push_back(line);
    outcome.standardOutput = ReadFileText(mHome.Root() / "stdout.txt");
    outcome.standardError = ReadFileText(mHome.Root() / "stderr.txt");
    outcome.log = mHome.ReadLog();
    return outcome;
}

void ChildProgram::RunInChild(const std::string& notesFile)
{
    mHome.ApplyToThisProcess();
    const std::string out = (mHome.Root() / "stdout.txt").string();
    const std::string err = (mHome.Root() / "stderr.txt").string();
    // O_TRUNC drops the output of an earlier run in the same home. Replacing the descriptors, not
    // just the C++ streams, also catches what libraries write directly.
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    // A run that ends by a signal leaves no core file.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // From here on Note writes; mode "w" clears the notes of an earlier run.
    gNotes = std::fopen(notesFile.c_str(), "w");

    // A local is enough: this function ends in _exit, so the hook stays alive and registered for
    // the whole of Main.
    AnsweringHook answers(mScript.Answers(), mScript.ShownDialogs());
    answers.Register();
    // The lambda takes its own copy of the steps, and the driver gets another. The hook must be in
    // place before Main, which starts the program.
    const std::vector<ProgramScript::Step> steps = mScript.Steps();
    SonviaApp::SetStartedHook([steps](SonviaApp& app) {
        // Lives as long as the program; the process ends with it.
        new ScriptDriver(app, steps);
    });

    // The program names its GUI thread; a transfer there ends the run loudly.
    Net::WebClient::SetGuiThreadTransfersFatal(true);
    std::vector<std::string> arguments = {"Sonvia"};
    arguments.insert(arguments.end(), mArguments.begin(), mArguments.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of arguments, so that vector must not change after this
    // loop.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // argv ends in a null pointer, as main expects, which argc does not count: one extra argument
    // gives an argc of 2 and three entries.
    argv.push_back(nullptr);
    // Told also when the program ends the process itself (workers left running).
    SonviaApp::SetEndingHook([](int code) { Note("exit " + std::to_string(code)); });
    const int code = SonviaApp::Main(static_cast<int>(arguments.size()), argv.data());
    // _exit flushes no stdio buffers, so this has to come first. Leaving by _exit skips the exit
    // handlers and static destructors inherited from the test process, which belong to the parent.
    std::fflush(nullptr);
    ::_exit(code);
}

}  // namespace Sonvia::Testing
