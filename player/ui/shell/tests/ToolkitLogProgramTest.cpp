// The toolkit's own messages, with its log output switched on
// ("SN_DUMP_REPORTS"): from the window's thread and from a worker, each goes
// to the program's log and, warnings and errors, to standard error; none
// into a box of the toolkit's, which no close from outside ends.
#include "ChildProgram.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "SonviaApp.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <algorithm>
#include <thread>

using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;

namespace {

TEST(ToolkitLog, ItsMessagesGoToTheLogNeverIntoABox)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetEnvironment("SN_DUMP_REPORTS", "true");
    ProgramScript script;
    script.WaitFor("window", &Sonvia::Testing::MainWindowUp, 120000)
        .Then("the toolkit tells",
              [](SonviaApp&) {
                  wxLogWarning("toolkit warning %d", 1);
                  wxLogError("toolkit error %d", 2);
                  std::thread([] { wxLogError("toolkit error from a worker"); }).join();
                  wxLog::FlushActive();
              })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    EXPECT_TRUE(outcome.HasNote("done the toolkit tells")) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const char* text : {"toolkit warning 1", "toolkit error 2", "toolkit error from a worker"}) {
        EXPECT_NE(std::string::npos, outcome.log.find(std::string("Toolkit: ") + text)) << text << "\n" << outcome.log;
        EXPECT_NE(std::string::npos, outcome.standardError.find(text)) << text << "\n" << outcome.standardError;
        EXPECT_TRUE(std::none_of(outcome.notes.begin(), outcome.notes.end(), [text](const std::string& note) {
            return note.rfind("dialog ", 0) == 0 && note.find(text) != std::string::npos;
        })) << text << "\n" << outcome.Describe();
    }
}

}  // namespace
