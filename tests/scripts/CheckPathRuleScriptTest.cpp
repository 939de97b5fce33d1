// scripts/check-path-rule.sh on sample sources (scripts/path-rule-fixtures):
// every line marked "// caught" is told, and no other; sources that keep the
// rule pass, whatever their files are named. And on objects compiled here:
// each that converts wide text another way is told, and no other.
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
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

// The test's own folders.
struct TemporaryFolder : scripttest::TemporaryFolder {
    TemporaryFolder() : scripttest::TemporaryFolder("check-path-rule-test") {}
};

using CheckRun = scripttest::Run;

// The check with these arguments.
CheckRun Check(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"/bin/bash", SONVIA_CHECK_PATH_RULE_SCRIPT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return scripttest::RunCommand(command);
}

// The check on the sources of a folder alone (no build).
CheckRun CheckSources(const fs::path& folder)
{
    return Check({"--sources", folder.string()});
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

// Compiles each source (name, C or C++, options, text) into an object of
// the same name in `folder`, side by side; false if one did not compile.
struct Source {
    std::string name;
    bool cxx;
    std::string options;
    std::string text;
};

bool Compile(const fs::path& folder, const std::vector<Source>& sources)
{
    std::vector<pid_t> children;
    for (const Source& source : sources) {
        const fs::path file = folder / (source.name + (source.cxx ? ".cpp" : ".c"));
        std::ofstream(file) << source.text;
        const std::string command = std::string(source.cxx ? SONVIA_TEST_CXX_COMPILER : SONVIA_TEST_C_COMPILER) +
                                    " -c " + source.options + " -o '" +
                                    (folder / (source.name + ".o")).string() + "' '" + file.string() + "'";
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(child);
    }
    bool compiled = true;
    for (pid_t child : children) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        compiled = compiled && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return compiled;
}

TEST(CheckPathRuleScript, EveryObjectThatConvertsWideTextAnotherWayIsToldAndNoOther)
{
    const std::string head =
        "#include <iconv.h>\n#include <stdlib.h>\n#include <uchar.h>\n#include <wchar.h>\n"
        "long f(char* s, const char* cs, wchar_t* w, const wchar_t* cw, char16_t* u, char32_t* v, mbstate_t* st,"
        " iconv_t cd, size_t n)\n{\n    return (long)";
    // Each object: the function it calls (and is told by), and the call.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"mbstowcs", "mbstowcs(w, cs, n)"},
        {"wcstombs", "wcstombs(s, cw, n)"},
        {"mbsrtowcs", "mbsrtowcs(w, &cs, n, st)"},
        {"wcsrtombs", "wcsrtombs(s, &cw, n, st)"},
        {"mbsnrtowcs", "mbsnrtowcs(w, &cs, n, n, st)"},
        {"wcsnrtombs", "wcsnrtombs(s, &cw, n, n, st)"},
        {"mbrtowc", "mbrtowc(w, cs, n, st)"},
        {"wcrtomb", "wcrtomb(s, *cw, st)"},
        {"mbtowc", "mbtowc(w, cs, n)"},
        {"wctomb", "wctomb(s, *cw)"},
        {"btowc", "btowc(*cs)"},
        {"wctob", "wctob(*cw)"},
        {"mbrtoc16", "mbrtoc16(u, cs, n, st)"},
        {"c16rtomb", "c16rtomb(s, *u, st)"},
        {"mbrtoc32", "mbrtoc32(v, cs, n, st)"},
        {"c32rtomb", "c32rtomb(s, *v, st)"},
        {"iconv", "iconv(cd, &s, &n, &s, &n)"},
        {"none", "n + (cw != 0) + (v != 0) + (u != 0) + (st != 0) + (w != 0) + (cs != 0) + (cd != 0)"},
    };
    std::vector<Source> sources;
    std::map<std::string, std::string> expected;  // object: the function it is told by
    std::set<std::string> facets;                 // objects told by a conversion facet
    for (const auto& [name, call] : calls) {
        sources.push_back({name, false, "-O2", head + call + ";\n}\n"});
        if (name != "none")
            expected[name + ".o"] = name;
    }
    // A call whose buffer's size the compiler knows becomes the checked form.
    sources.push_back({"checked", false, "-O2 -D_FORTIFY_SOURCE=2",
                       "#include <stdlib.h>\nsize_t f(const char* s, size_t n)\n"
                       "{\n    wchar_t w[8];\n    return mbstowcs(w, s, n) + (size_t)w[0];\n}\n"});
    expected["checked.o"] = "__mbstowcs_chk";
    sources.push_back({"path", true, "-O2 -std=c++17",
                       "#include <filesystem>\n#include <string>\n"
                       "std::string f(const std::wstring& name) { return std::filesystem::path(name).string(); }\n"});
    facets.insert("path.o");
    sources.push_back({"convert", true, "-O2 -std=c++17 -Wno-deprecated-declarations",
                       "#include <codecvt>\n#include <locale>\n#include <string>\n"
                       "std::string f(const std::wstring& name)\n{\n"
                       "    return std::wstring_convert<std::codecvt_utf8<wchar_t>>().to_bytes(name);\n}\n"});
    facets.insert("convert.o");
    sources.push_back({"bytes", true, "-O2 -std=c++17",
                       "#include <filesystem>\n#include <string>\n"
                       "std::string f(const std::string& name) { return std::filesystem::path(name).string(); }\n"});

    TemporaryFolder build;
    TemporaryFolder noSources;
    ASSERT_TRUE(Compile(build.Path(), sources));
    const CheckRun run = Check({noSources.Path().string(), build.Path().string()});
    EXPECT_EQ(1, run.status) << run.output;
    std::map<std::string, std::string> told;
    std::istringstream lines(run.output);
    const std::regex object(R"(^  ([^ :]+\.o): (.*)$)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (std::regex_match(line, found, object))
            told[found[1].str()] = found[2].str();
    }
    EXPECT_EQ(expected.size() + facets.size(), told.size()) << run.output;
    for (const auto& [name, function] : expected)
        EXPECT_EQ(function, told[name]) << name << "\n" << run.output;
    for (const std::string& name : facets)
        EXPECT_NE(std::string::npos, told[name].find("std::codecvt")) << name << "\n" << run.output;
}

}  // namespace
