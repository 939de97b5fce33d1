// main() of the test binaries that run the whole program (as a child process
// or the program's code in a forked child): a private X server for them all.
#include "ProgramTestMain.h"

#include "XvfbServer.h"
#include "support/TemporaryFolderWatch.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <cstdio>
#include <string>

namespace Sonvia::Testing {

XvfbServer& ProgramXvfb()
{
    static XvfbServer server;
    return server;
}

}  // namespace Sonvia::Testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // CTest learns the tests from the list at build time: no server for that.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Before the binary becomes a subreaper: the folder's watcher is no child of it.
    std::string error;
    if (!sonvia::test::WatchTemporaryFolder(error)) {
        std::fprintf(stderr, "no temporary folder: %s\n", error.c_str());
        return 1;
    }
    // Orphans of the programs started here come back to this process, so a
    // test can see whether anything outlived the program.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (!Sonvia::Testing::ProgramXvfb().Start("1600x1200x24", error)) {
        std::fprintf(stderr, "no X server: %s\n", error.c_str());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    Sonvia::Testing::ProgramXvfb().Stop();
    return result;
}
