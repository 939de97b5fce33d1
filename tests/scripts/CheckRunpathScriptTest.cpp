// scripts/check-runpath.sh on small libraries and programs linked here with
// the search paths of a table: each one that would search a folder relative
// to where it is started is named, the others pass.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The test's own folders.
struct TemporaryFolder : scripttest::TemporaryFolder {
    TemporaryFolder() : scripttest::TemporaryFolder("check-runpath-test") {}
};

using scripttest::RunCommand;
using Outcome = scripttest::Run;

Outcome Check(const fs::path& folder)
{
    return RunCommand({"bash", SONVIA_CHECK_RUNPATH_SCRIPT, folder.string()});
}

TEST(CheckRunpathScript, NamesEveryFileThatSearchesAFolderRelativeToWhereItStarts)
{
    const struct {
        const char* name;
        bool program;
        const char* searches;  // as given to the linker
        bool relative;
    } cases[] = {
        {"libown.so", false, "-Wl,-rpath,$ORIGIN:$ORIGIN/..", false},
        {"libabsolute.so", false, "-Wl,-rpath,/opt/lib:${ORIGIN}/lib", false},
        {"libnone.so", false, "", false},
        {"libtrailing.so", false, "-Wl,-rpath,$ORIGIN:$ORIGIN/..:", true},
        {"libmiddle.so", false, "-Wl,-rpath,/opt/lib::$ORIGIN", true},
        {"librelative.so", false, "-Wl,-rpath,lib", true},
        {"liblookalike.so", false, "-Wl,-rpath,$ORIGINAL/lib", true},
        {"liboldstyle.so", false, "-Wl,--disable-new-dtags,-rpath,.", true},
        {"program", true, "-Wl,-rpath,$ORIGIN/../lib:", true},
    };
    TemporaryFolder folder;
    const fs::path source = folder.Path() / "source.c";
    std::ofstream(source) << "int main(void) { return 0; }\n";
    const fs::path built = folder.Path() / "tree" / "bin";
    fs::create_directories(built);
    // An object file, which no loader reads.
    ASSERT_EQ(0, RunCommand({SONVIA_C_COMPILER, "-c", source.string(), "-o", (built / "source.o").string()}).status);

    for (const auto& c : cases) {
        std::vector<std::string> link = {SONVIA_C_COMPILER, source.string(), "-o", (built / c.name).string()};
        if (!c.program)
            link.insert(link.begin() + 1, {"-shared", "-fPIC"});
        if (*c.searches != '\0')
            link.push_back(c.searches);
        const Outcome linked = RunCommand(link);
        ASSERT_EQ(0, linked.status) << c.name << "\n" << linked.output;
    }
    // In a tree, one folder down: each of those that search a relative folder is named, and none of the others.
    Outcome run = Check(folder.Path() / "tree");
    EXPECT_EQ(1, run.status) << run.output;
    for (const auto& c : cases)
        EXPECT_EQ(c.relative, run.output.find((built / c.name).string() + ":") != std::string::npos)
            << c.name << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("an empty element")) << run.output;

    // The others alone pass.
    for (const auto& c : cases) {
        if (c.relative)
            fs::remove(built / c.name);
    }
    run = Check(folder.Path() / "tree");
    EXPECT_EQ(0, run.status) << run.output;

    // A tree with no program or library in it (a wrong path) is no pass.
    for (const auto& c : cases)
        fs::remove(built / c.name);
    run = Check(folder.Path() / "tree");
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("no program or library")) << run.output;
}

}  // namespace
