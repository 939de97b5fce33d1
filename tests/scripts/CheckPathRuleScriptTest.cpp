// scripts/check-path-rule.sh on sample sources (scripts/path-rule-fixtures):
// every line marked "// caught" is told, and no other; sources that keep the
// rule pass, whatever their files are named.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path Fixtures = SONVIA_PATH_RULE_FIXTURES;

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "check-path-rule-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        mPath = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

struct CheckRun {
    int status = -1;
    std::string output;
};

// The check on the sources of a folder alone (no build), run in that folder.
CheckRun CheckSources(const fs::path& folder)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execl("/bin/bash", "bash", SONVIA_CHECK_PATH_RULE_SCRIPT, "--sources", folder.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    CheckRun run;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            run.output.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// "file:line" of each line of the check's output that names one.
std::set<std::string> Told(const std::string& output)
{
    std::set<std::string> told;
    const std::regex place(R"(^  ([^:]+):([0-9]+): )");
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (std::regex_search(line, found, place))
            told.insert(found[1].str() + ":" + found[2].str());
    }
    return told;
}

// "file:line" of each line marked to be caught, and the sources' names.
std::set<std::string> Marked(std::vector<fs::path>* sources = nullptr)
{
    std::set<std::string> marked;
    for (const auto& entry : fs::directory_iterator(Fixtures)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        if (sources != nullptr)
            sources->push_back(entry.path());
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            if (line.size() >= 9 && line.compare(line.size() - 9, 9, "// caught") == 0)
                marked.insert(entry.path().filename().string() + ":" + std::to_string(number));
        }
    }
    return marked;
}

TEST(CheckPathRuleScript, EveryMarkedLineOfTheSamplesIsToldAndNoOther)
{
    std::vector<fs::path> sources;
    const std::set<std::string> marked = Marked(&sources);
    ASSERT_LT(20u, marked.size());
    // Outside a git tree, as a copy holding no other file.
    TemporaryFolder folder;
    for (const fs::path& source : sources)
        fs::copy_file(source, folder.Path() / source.filename());
    const CheckRun run = CheckSources(folder.Path());
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_EQ(marked, Told(run.output)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("A file name made by another conversion than common/FileSystemPath.h:\n"))
        << run.output;
}

TEST(CheckPathRuleScript, SourcesThatKeepTheRulePassWhateverTheirFilesAreNamed)
{
    // The samples without their marked lines keep the rule.
    TemporaryFolder kept;
    std::vector<fs::path> sources;
    Marked(&sources);
    for (const fs::path& source : sources) {
        std::ifstream in(source);
        std::ofstream out(kept.Path() / source.filename());
        for (std::string line; std::getline(in, line);) {
            if (line.size() < 9 || line.compare(line.size() - 9, 9, "// caught") != 0)
                out << line << "\n";
        }
    }
    CheckRun run = CheckSources(kept.Path());
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("every file name goes through common/FileSystemPath.h")) << run.output;

    // A source whose own name holds a blank and a byte that is no UTF-8 is read all the same.
    const std::string odd = "odd name \xff.cpp";
    std::ofstream(kept.Path() / odd) << "#include <cstdio>\n"
                                        "std::FILE* Open(const std::wstring& path)\n"
                                        "{\n"
                                        "    return std::fopen(Helpers::ToUtf8(path).c_str(), \"rb\");\n"
                                        "}\n";
    run = CheckSources(kept.Path());
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_EQ(std::set<std::string>{odd + ":4"}, Told(run.output)) << run.output;
}

}  // namespace
