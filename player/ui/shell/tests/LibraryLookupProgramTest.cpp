// The real program started from a folder that holds a file named like a
// library it needs (a download folder, an unpacked archive): it loads its
// libraries from its own folders and the system's only, never that file.
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramProcess;

namespace {

TEST(LibraryLookup, AStartFromAFolderHoldingALibraryOfTheSameNameLoadsTheSystemsOwn)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path downloads = home.Root() / "home" / "Downloads";
    fs::create_directories(downloads);
    const fs::path lookalike = SONVIA_TEST_LOOKALIKE_LIBRARY;
    fs::copy_file(lookalike, downloads / lookalike.filename());

    ProgramProcess program(SONVIA_PROGRAM, {}, home);
    program.SetWorkingFolder(downloads.string());
    ASSERT_TRUE(program.Start());
    ProgramProcess::Window window;
    ASSERT_TRUE(program.WaitForWindow("SONVIA", 720, 120000, window)) << program.StandardError();
    ASSERT_TRUE(program.WaitForLogLine("Starting main loop", 120000)) << home.ReadLog();
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForExit(120000)) << program.StandardError();
    EXPECT_TRUE(program.ExitedNormally()) << "signal " << program.TermSignal() << "\n" << program.StandardError();
    EXPECT_EQ(0, program.ExitCode()) << program.StandardError();
    EXPECT_FALSE(fs::exists(downloads / "lookalike-loaded")) << "the program loaded " << lookalike.filename();
}

}  // namespace
