// scripts/check-sound-standin.sh on small fake build trees: an entry passes
// only when the loader, in the environment CTest gives it, finds the
// stand-in for its program; a folder named without the stand-in in it, or a
// name taken back, is told. The tree's record of a CTest run stays as it was.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using scripttest::Read;

// The test's own folders.
struct TemporaryFolder : scripttest::TemporaryFolder {
    TemporaryFolder() : scripttest::TemporaryFolder("check-sound-standin-test") {}
};

// The check started on a tree, with no LD_LIBRARY_PATH of its own (as on a
// machine that sets none), its output going to a file.
class CheckRun {
public:
    CheckRun(const fs::path& tree, const fs::path& standin, const fs::path& output) : mOutput(output)
    {
        mPid = ::fork();
        if (mPid == 0) {
            ::unsetenv("LD_LIBRARY_PATH");
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0)
                ::_exit(126);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::execl("/bin/bash", "bash", SONVIA_CHECK_SOUND_STANDIN_SCRIPT, tree.c_str(), standin.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~CheckRun() { Finish(); }
    CheckRun(const CheckRun&) = delete;
    CheckRun& operator=(const CheckRun&) = delete;

    int Finish()
    {
        if (mPid > 0) {
            int status = 0;
            while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
            }
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            mPid = -1;
        }
        return mStatus;
    }
    std::string Output() const { return Read(mOutput); }

private:
    fs::path mOutput;
    pid_t mPid = -1;
    int mStatus = -1;
};

// Every file of a folder and below it, with its contents.
std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? Read(entry.path()) : "(folder)";
    return files;
}

TEST(CheckSoundStandinScript, AnEntryPassesOnlyWhereTheLoaderFindsTheStandInForIt)
{
    TemporaryFolder folder;
    const fs::path standin = folder.Path() / "standin";
    const fs::path empty = folder.Path() / "empty";
    fs::create_directories(standin);
    fs::create_directories(empty);
    fs::copy_file(SONVIA_TEST_STANDIN_LIBRARY, standin / "libportaudio.so.2");

    // Each entry runs a real program; what CTest gives it, and whether it finds the stand-in.
    const struct {
        const char* name;
        std::string properties;
        bool finds;
    } entries[] = {
        {"prepended", "ENVIRONMENT_MODIFICATION [==[LD_LIBRARY_PATH=path_list_prepend:" + standin.string() + "]==]", true},
        {"assigned", "ENVIRONMENT [==[LD_LIBRARY_PATH=" + standin.string() + "]==]", true},
        {"about-the-real-one", "LABELS real-sound", true},
        {"empty-folder", "ENVIRONMENT_MODIFICATION [==[LD_LIBRARY_PATH=path_list_prepend:" + empty.string() + "]==]",
         false},
        {"nothing-given", "", false},
        {"taken-back",
         "ENVIRONMENT_MODIFICATION [==[LD_LIBRARY_PATH=path_list_prepend:" + standin.string() +
             ";LD_LIBRARY_PATH=unset:]==]",
         false},
    };
    // One tree with every entry, one with those that find it.
    const fs::path trees[] = {folder.Path() / "all", folder.Path() / "finding"};
    for (const fs::path& tree : trees) {
        fs::create_directories(tree / "Testing" / "Temporary");
        std::ofstream(tree / "Testing" / "Temporary" / "LastTest.log") << "the last run's record";
        std::ofstream ctest(tree / "CTestTestfile.cmake");
        for (const auto& entry : entries) {
            if (tree == trees[1] && !entry.finds)
                continue;
            ctest << "add_test([==[" << entry.name << "]==] \"/bin/true\")\n";
            if (!entry.properties.empty())
                ctest << "set_tests_properties([==[" << entry.name << "]==] PROPERTIES " << entry.properties << ")\n";
        }
    }
    const std::map<std::string, std::string> before = Files(folder.Path());

    CheckRun all(trees[0], standin, folder.Path() / "all.txt");
    CheckRun finding(trees[1], standin, folder.Path() / "finding.txt");
    EXPECT_EQ(1, all.Finish()) << all.Output();
    EXPECT_EQ(0, finding.Finish()) << finding.Output();
    const std::string told = all.Output();
    for (const auto& entry : entries)
        EXPECT_EQ(!entry.finds, told.find(entry.name) != std::string::npos) << entry.name << "\n" << told;
    EXPECT_NE(std::string::npos, finding.Output().find("every one of 2 entries finds the stand-in sound system first"))
        << finding.Output();

    std::map<std::string, std::string> after = Files(folder.Path());
    after.erase((folder.Path() / "all.txt").string());
    after.erase((folder.Path() / "finding.txt").string());
    EXPECT_EQ(before, after) << "the check wrote into the trees";
}

}  // namespace
