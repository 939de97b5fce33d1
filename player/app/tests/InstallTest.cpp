// What `cmake --install` puts under a prefix: a program that finds its
// libraries, engine modules, decoder add-ons and data there, and the desktop
// entry and icons (valid for the desktop's own checker, as in the build tree).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tests run cmake, the desktop file checker and ldd as shell commands, then judge the exit
// status, the printed text and the files left behind. Each install goes to a fresh temporary
// directory, which is deleted at the end of the test. The helpers report trouble as values instead
// of throwing: a command that can't be run gives a non-zero status, and an unreadable file gives
// empty text. These then fail the caller's expectations, with the command's output as the message.
struct Outcome {
    int status = -1;
    std::string output;
};

Outcome RunCommand(const std::string& command)
{
    Outcome run;
    // Standard error joins the captured text, so warnings and failure messages show up in the
    // output the tests compare and print.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    size_t read;
    // Reads to end of file before pclose, which waits for the child; a child with more to print
    // could otherwise fail on the closed pipe.
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, read);
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit code and counts as -1, so it can't pass for a
    // success.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const fs::path& path)
{
    // Single quotes keep spaces and shell characters literal; the path itself must not contain a
    // single quote.
    return "'" + path.string() + "'";
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of a key of the entry's group; empty when absent.
std::string Key(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        // Including the "=" makes the match exact: "Icon" finds "Icon=sonvia" but not
        // "Icon[de]=...". The first match wins.
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    }
    return std::string();
}

// The width and height from a PNG file's header; 0 when it is not one.
std::pair<int, int> PngSize(const fs::path& path)
{
    const std::string bytes = ReadText(path);
    // The 24 bytes are the signature (8), chunk length (4), chunk type (4), width (4) and height
    // (4). Checking the size first keeps the reads below in range.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // Big-endian: bytes 00 00 01 00 give 256. The casts stop bytes from 0x80 up being
    // sign-extended where char is signed.
    auto number = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {number(16), number(20)};
}

void ExpectValidEntry(const fs::path& file, const std::string& program)
{
    const Outcome check = RunCommand(std::string(SONVIA_DESKTOP_VALIDATE) + " " + Quoted(file));
    EXPECT_EQ(0, check.status) << check.output;
    // The checker can warn and still exit with 0, so the output must be empty too.
    EXPECT_EQ("", check.output) << "no warnings either";
    const std::string entry = ReadText(file);
    EXPECT_EQ(program + " %U", Key(entry, "Exec"));
    EXPECT_EQ("sonvia", Key(entry, "Icon"));
    // The added semicolon lets the first type match as ";type;" like the rest, so a longer type
    // sharing a prefix doesn't count.
    const std::string types = ";" + Key(entry, "MimeType");
    for (const char* type : {"audio/mpeg", "audio/mp2", "audio/x-wav", "audio/x-aiff", "audio/x-vorbis+ogg",
                             "audio/flac", "audio/mp4", "audio/x-mpegurl", "audio/x-scpls", "application/xspf+xml",
                             "x-scheme-handler/sns"})
        EXPECT_NE(std::string::npos, types.find(std::string(";") + type + ";")) << type << " in " << types;
}

TEST(DesktopEntry, TheBuildTreesEntryStartsTheBuiltProgram)
{
    const fs::path build(SONVIA_BUILD_DIR);
    ExpectValidEntry(build / "share/applications/sonvia.desktop", (build / "bin/Sonvia").string());
    for (int size : {48, 128, 256}) {
        const fs::path icon = build / "share/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) /
                              "apps/sonvia.png";
        EXPECT_EQ(std::make_pair(size, size), PngSize(icon)) << icon;
    }
}

TEST(DesktopEntry, InstallPutsTheEntryAndTheIconsUnderThePrefix)
{
    // mkdtemp overwrites the X's in place, so the prefix path is built from the string only
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "sonvia-prefix-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    const fs::path prefix(pattern);
    const Outcome install = RunCommand(std::string(SONVIA_CMAKE) + " --install " + Quoted(SONVIA_BUILD_DIR) +
                                   " --component desktop --prefix " + Quoted(prefix));
    EXPECT_EQ(0, install.status) << install.output;
    // Exec must name the program under the prefix chosen at install time, not the build tree's.
    ExpectValidEntry(prefix / "share/applications/sonvia.desktop", (prefix / "bin/Sonvia").string());
    for (int size : {48, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(std::make_pair(size, size), PngSize(prefix / "share/icons/hicolor" / folder / "apps/sonvia.png"))
            << folder;
    }
    // With an error code, a failed cleanup doesn't throw and so can't fail the test.
    std::error_code ignored;
    fs::remove_all(prefix, ignored);
}

TEST(Install, TheProgramFindsItsLibrariesModulesAndDataUnderThePrefix)
{
    std::string pattern = (fs::temp_directory_path() / "sonvia-prefix-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    const fs::path prefix(pattern);
    const Outcome install =
        RunCommand(std::string(SONVIA_CMAKE) + " --install " + Quoted(SONVIA_BUILD_DIR) + " --prefix " + Quoted(prefix));
    EXPECT_EQ(0, install.status) << install.output;
    const fs::path bin = prefix / "bin";
    std::vector<fs::path> binaries = {bin / "Sonvia", bin / "libbassflac.so", bin / "libbass_aac.so"};
    for (const char* module : {"Pennat", "Orvane", "Trundel", "Reverb", "EQ", "Hesper"})
        binaries.push_back(bin / "Modules" / (std::string("lib") + module + ".so"));
    for (const fs::path& binary : binaries) {
        ASSERT_TRUE(fs::exists(binary)) << binary;
        const Outcome libraries = RunCommand("ldd " + Quoted(binary));
        EXPECT_EQ(0, libraries.status) << binary << "\n" << libraries.output;
        // ldd can exit with 0 even when a library is unresolved, so its text is searched as well.
        EXPECT_EQ(std::string::npos, libraries.output.find("not found")) << binary << "\n" << libraries.output;
        // Nothing from the build tree.
        EXPECT_EQ(std::string::npos, libraries.output.find(SONVIA_BUILD_DIR)) << binary << "\n" << libraries.output;
    }
    for (const char* data : {"sonvia.res", "SONVIA.html"})
        EXPECT_TRUE(fs::exists(prefix / "share/SONVIA" / data)) << data;
    std::error_code ignored;
    fs::remove_all(prefix, ignored);
}

}  // namespace
