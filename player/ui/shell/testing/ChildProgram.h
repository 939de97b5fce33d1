#pragma once

#include "ProgramHome.h"

#include <functional>
#include <string>
#include <vector>

namespace Sonvia {
class SonviaApp;
}

namespace Sonvia::Testing {

// What a script does to the program once its main window is up: steps run
// one after the other at the program's idle time, each check with its own
// deadline. Modal boxes never stop a run: each is answered (and noted) with
// the next queued answer, else No for a yes/no question and OK otherwise.
// A dialog that opens while another is shown for real is noted as stacked.
class ProgramScript {
public:
    using Check = std::function<bool(SonviaApp& app)>;
    using Action = std::function<void(SonviaApp& app)>;

    struct Step {
        std::string name;
        Check check;
        Action action;
        int timeoutMilliseconds = 0;
    };

    // Waits until the check holds; past the deadline the run is noted as
    // timed out and the program is asked to close.
    ProgramScript& WaitFor(const std::string& name, Check check, int timeoutMilliseconds = 10000);
    ProgramScript& Then(const std::string& name, Action action);
    // A real pointer click (XTest) at the middle of the named window.
    ProgramScript& Click(const std::string& windowName);
    // The main window as a PNG file among the test artefacts.
    ProgramScript& Screenshot(const std::string& artifactName);
    // Closes the main window the normal way (as SIGTERM does).
    ProgramScript& Close();
    // The answer for the next modal box (wxID_YES, wxID_NO, wxID_OK, ...).
    ProgramScript& Answer(int id);
    // Modal dialogs of this title are shown for real instead of answered;
    // the steps go on while they are up.
    ProgramScript& ShowDialogs(const std::string& title);
    // Modal dialogs of this title are shown for real and closed with their
    // default answer once their own loop has gone idle twice (what runs at
    // idle time has had its turn meanwhile).
    ProgramScript& ShowDialogsUntilIdle(const std::string& title);
    // Modal dialogs of this title are shown for real, and the program gets
    // the signal once the dialog's own loop runs (as a user closing the
    // program while the box is up).
    ProgramScript& SignalDuringDialogs(const std::string& title, int signal);

    const std::vector<Step>& Steps() const { return mSteps; }
    const std::vector<int>& Answers() const { return mAnswers; }
    // How a dialog of a title is shown for real: until the script ends it,
    // until its loop has gone idle, or until a signal has been raised in it.
    struct Shown {
        std::string title;
        bool untilIdle = false;
        int signal = 0;
    };
    const std::vector<Shown>& ShownDialogs() const { return mShownDialogs; }

private:
    std::vector<Step> mSteps;
    std::vector<int> mAnswers;
    std::vector<Shown> mShownDialogs;
};

// The main window is up and its first idle pass is over.
bool MainWindowUp(SonviaApp& app);

// How a run ended and what it left.
struct ProgramOutcome {
    bool finished = false;  // ended before the run's deadline
    bool exited = false;    // ended by returning from main (else by a signal)
    int exitCode = -1;
    int signal = 0;
    // The script's notes, in order: "ok NAME", "done NAME", "timeout NAME",
    // "dialog CAPTION: TEXT", "shown TITLE", "ended TITLE", "stacked TITLE
    // over TITLE", "signal N", "exit N".
    std::vector<std::string> notes;
    std::string standardOutput;
    std::string standardError;
    std::string log;
    // Every thread's stack, when the run was killed at its deadline (and
    // the machine has a debugger).
    std::string stacksWhenKilled;

    bool HasNote(const std::string& note) const;
    bool HasNoteStartingWith(const std::string& prefix) const;
    // Everything, for a failure message.
    std::string Describe() const;
};

// The program's own code (SonviaApp::Main) run in a forked child process in
// a private home, driven by a script.
class ChildProgram {
public:
    ChildProgram(ProgramHome& home, ProgramScript script, std::vector<std::string> arguments = {});

    ProgramOutcome Run(int timeoutMilliseconds = 90000);

private:
    [[noreturn]] void RunInChild(const std::string& notesFile);

    ProgramHome& mHome;
    ProgramScript mScript;
    std::vector<std::string> mArguments;
};

}  // namespace Sonvia::Testing
