// Guid, RandomInRange, the shortened label's text, outside text in log lines
// and files kept aside.
#include "CoreTestSupport.h"

#include "helpers/EllipsizeText.h"
#include "helpers/Guid.h"
#include "helpers/KeepAside.h"
#include "helpers/LogText.h"
#include "helpers/RandomInRange.h"
#include "helpers/TemporaryBeside.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Guid, GeneratedTextsAreLowerCaseCanonicalAndDistinct)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 100; ++i) {
        Sonvia::Guid guid;
        guid.Generate();
        const std::wstring& text = guid.GetText();
        ASSERT_EQ(36u, text.size());
        for (size_t at = 0; at < text.size(); ++at) {
            if (at == 8 || at == 13 || at == 18 || at == 23)
                EXPECT_EQ(L'-', text[at]);
            else
                EXPECT_TRUE((text[at] >= L'0' && text[at] <= L'9') || (text[at] >= L'a' && text[at] <= L'f')) << text;
        }
        EXPECT_EQ(L'4', text[14]) << "a random UUID";
        EXPECT_FALSE(guid.IsNull());
        seen.insert(text);
    }
    EXPECT_EQ(100u, seen.size());
}

TEST(Guid, ParseNeedsExactlyFourHyphens)
{
    Sonvia::Guid guid;
    EXPECT_TRUE(guid.Parse(L"a-b-c-d-e"));
    EXPECT_EQ(L"a-b-c-d-e", guid.GetText());
    EXPECT_TRUE(guid.IsNull()) << "not a UUID";
    EXPECT_FALSE(guid.Parse(L"a-b-c-d"));
    EXPECT_FALSE(guid.Parse(L"a-b-c-d-e-f"));
    EXPECT_FALSE(guid.Parse(nullptr));
    EXPECT_EQ(L"a-b-c-d-e", guid.GetText()) << "unchanged by a refused text";

    EXPECT_TRUE(guid.Parse(L"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9"));
    EXPECT_EQ(L"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9", guid.GetText());
    EXPECT_EQ(0x0F, guid.GetBytes()[0]);
    EXPECT_EQ(0xF9, guid.GetBytes()[15]);
}

TEST(RandomInRange, StaysInRangeAndDoesNotRepeatWithinASecond)
{
    EXPECT_EQ(0, Sonvia::RandomInRange(5, 5));
    EXPECT_EQ(0, Sonvia::RandomInRange(6, 5));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(3, Sonvia::RandomInRange(3, 4));
    std::set<int> values;
    for (int i = 0; i < 200; ++i) {
        const int value = Sonvia::RandomInRange(-10, 10);
        EXPECT_GE(value, -10);
        EXPECT_LT(value, 10);
        values.insert(value);
    }
    EXPECT_GT(values.size(), 10u) << "not one value per second";
    const int wide = Sonvia::RandomInRange(INT_MIN, INT_MAX);
    EXPECT_LT(wide, INT_MAX);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i)
                Sonvia::RandomInRange(0, 100);
        });
    for (auto& thread : threads)
        thread.join();
}

TEST(EllipsizeText, ShortensOnlyWhatDoesNotFit)
{
    // Every character 10 wide.
    const std::vector<int> extents = {10, 20, 30, 40, 50};
    struct Case {
        int width;
        const wchar_t* shown;
        bool shortened;
    };
    const Case cases[] = {
        {50, L"abcde", false},  // fits
        {9, L"abcde", false},   // not even the first character: drawn as it is
        {10, L"a...", true},    // one character fits: it stays
        {25, L"...", true},     // two fit: both go for the dots
        {45, L"ab...", true},
    };
    for (const Case& c : cases) {
        std::wstring shown;
        EXPECT_EQ(c.shortened, Sonvia::Helpers::EllipsizeText(L"abcde", extents, c.width, shown)) << c.width;
        EXPECT_EQ(c.shown, shown) << c.width;
    }
    std::wstring shown;
    EXPECT_FALSE(Sonvia::Helpers::EllipsizeText(L"", {}, 5, shown));
    EXPECT_EQ(L"", shown);
}

TEST(LogText, AddressesLoseTheirUserAndPassword)
{
    const struct {
        const wchar_t* text;
        const wchar_t* logged;
    } cases[] = {
        {L"http://user:secret@host/a.mp3", L"http://host/a.mp3"},
        {L"FTP://user@host:21", L"FTP://host:21"},
        {L"https://u:p@ss@host?x=a@b#c@d", L"https://host?x=a@b#c@d"},
        {L"Downloading http://a:b@one/ and sns://c:d@two/x", L"Downloading http://one/ and sns://two/x"},
        {L"http://host/path@x", L"http://host/path@x"},
        {L"HTTP://user:secret@host/a and Sns://u:secret@h/b", L"HTTP://host/a and Sns://h/b"},
        // An address of the program's own links: "http//" after "sns://", or no scheme at all.
        {L"sns://http//bob:secret@host:8080/list.m3u", L"sns://http//host:8080/list.m3u"},
        {L"\"bob:secret@127.0.0.1:8080/list.m3u\" was refused", L"\"127.0.0.1:8080/list.m3u\" was refused"},
        {L"got bob:se:cret@host?x=1 then", L"got host?x=1 then"},
        // Without a ':' before its '@' a word holds no password; with one it may.
        {L"write to bob@host.example", L"write to bob@host.example"},
        {L"mailto:user@host", L"host"},
        {L"http://host/dir/a:b@c", L"http://host/dir/a:b@c"},
        {L"://user@host", L"://user@host"},
        {L"http://@host/", L"http://host/"},
        {L"http://a:b@one/ http://c:d@two/ e:f@three", L"http://one/ http://two/ three"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.logged, Sonvia::Helpers::WithoutCredentials(c.text)) << c.text;
}

TEST(LogText, QuotedTextCannotEndTheLineOrTheQuotes)
{
    const struct {
        std::wstring text;
        std::wstring logged;
    } cases[] = {
        {L"/music/a.mp3", L"\"/music/a.mp3\""},
        {L"a\n    (0:0:0) | ERROR | forged", L"\"a\\n    (0:0:0) | ERROR | forged\""},
        {std::wstring(L"nul\0byte", 8), L"\"nul\\0byte\""},
        {L"cr\rtab\tesc\x1b del\x7f nel\x85", L"\"cr\\rtab\\tesc\\x1b del\\x7f nel\\x85\""},
        {L"line\u2028para\u2029", L"\"line\\u2028para\\u2029\""},
        {L"rlo\u202e lri\u2066 rlm\u200f", L"\"rlo\\u202e lri\\u2066 rlm\\u200f\""},
        {std::wstring(1, static_cast<wchar_t>(0xD800)) + std::wstring(1, static_cast<wchar_t>(0x110000)),
         L"\"\\ud800\\U00110000\""},
        // Bytes widened through a signed char arrive as negative wide characters.
        {std::wstring(1, static_cast<wchar_t>(static_cast<signed char>('\xf3'))), L"\"\\Ufffffff3\""},
        {L"say \"hi\" \\ bye", L"\"say \\\"hi\\\" \\\\ bye\""},
        {L"caf\u00e9 \u266b", L"\"caf\u00e9 \u266b\""},
        {L"http://user:secret@radio.example/live\n", L"\"http://radio.example/live\\n\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.logged, Sonvia::Helpers::LogQuoted(c.text));
}

// Whatever stands at the path goes to the first free name; no earlier copy is replaced.
TEST(KeepAside, EveryCopyKeepsANameOfItsOwn)
{
    namespace fs = std::filesystem;
    Sonvia::Testing::TemporaryFolder folder;
    const std::string path = (folder.Path() / "Mine.sns").string();
    const struct {
        const char* what;
        std::function<void()> make;
        std::string keptAs;
    } cases[] = {
        {"a file", [&] { Sonvia::Testing::WriteWholeFile(path, "first"); }, path + ".bad"},
        {"another file", [&] { Sonvia::Testing::WriteWholeFile(path, "second"); }, path + ".bad.1"},
        {"a folder", [&] { fs::create_directories(fs::path(path) / "inside"); }, path + ".bad.2"},
        {"a link", [&] { fs::create_symlink("/nonexistent", path); }, path + ".bad.3"},
    };
    for (const auto& c : cases) {
        c.make();
        std::error_code error;
        EXPECT_EQ(c.keptAs, Sonvia::Helpers::KeepAside(path, ".bad", error)) << c.what;
        EXPECT_FALSE(error) << c.what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.what;
    }
    EXPECT_EQ("first", Sonvia::Testing::ReadWholeFile(path + ".bad"));
    EXPECT_EQ("second", Sonvia::Testing::ReadWholeFile(path + ".bad.1"));
    EXPECT_TRUE(fs::is_directory(path + ".bad.2/inside"));
    EXPECT_TRUE(fs::is_symlink(path + ".bad.3"));

    // Nothing there: nothing is made, and the reason comes back.
    std::error_code error;
    EXPECT_EQ("", Sonvia::Helpers::KeepAside(path, ".bad", error));
    EXPECT_EQ(std::make_error_code(std::errc::no_such_file_or_directory), error);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".bad.4")));
}

// A temporary file beside a file gets a name only the program makes: one
// that no earlier file, the user's own look-alikes among them, stands in
// the way of, and that tells which file it was made for.
TEST(TemporaryBeside, EachFileGetsANewNameOfTheProgramsOwn)
{
    namespace fs = std::filesystem;
    namespace Beside = Sonvia::Helpers::TemporaryBeside;
    Sonvia::Testing::TemporaryFolder folder;
    const mode_t mask = umask(022);
    // The user's, under the names other programs give such files.
    for (const char* name : {"Party.sns.part", "Party.sns.tmp", "Party.sns.bkp", "Party.sns.tmp-12-3"})
        Sonvia::Testing::WriteWholeFile((folder.Path() / name).string(), "the user's");
    // Up to the longest file name, cut where no character is split.
    std::string longName;
    while (longName.size() < 250)
        longName += "\xC3\xA9";
    longName += ".sns";
    std::set<std::string> made;
    for (const std::string& name : {std::string("Party.sns"), std::string("Party.sns"), longName}) {
        std::string path;
        const int descriptor = Beside::Make((folder.Path() / name).string(), 0644, path);
        ASSERT_GE(descriptor, 0) << name;
        struct stat info;
        ASSERT_EQ(0, fstat(descriptor, &info));
        EXPECT_EQ(0644u, info.st_mode & 07777);
        EXPECT_EQ(0, info.st_size);
        close(descriptor);
        const fs::path file(path);
        EXPECT_EQ(folder.Path(), file.parent_path());
        const std::string given = file.filename().string();
        EXPECT_LE(given.size(), static_cast<size_t>(NAME_MAX));
        EXPECT_TRUE(Beside::IsOne(given, name)) << given;
        EXPECT_TRUE(Beside::IsOne(given)) << given;
        EXPECT_FALSE(Beside::IsOne(given, "Other.sns")) << given;
        EXPECT_FALSE(Beside::IsOne(given, "Party.sn")) << given;
        EXPECT_TRUE(made.insert(given).second) << "a name of its own each time: " << given;
    }
    umask(mask);
    ASSERT_EQ(2u, std::count_if(made.begin(), made.end(),
                                [](const std::string& name) { return name.rfind(".Party.sns.sonvia-", 0) == 0; }));
    for (const char* name : {"Party.sns.part", "Party.sns.tmp", "Party.sns.bkp", "Party.sns.tmp-12-3"})
        EXPECT_EQ("the user's", Sonvia::Testing::ReadWholeFile((folder.Path() / name).string())) << name;

    // What is not such a name.
    for (const char* name : {"Party.sns.part", "Party.sns.tmp-12-3", "options.xml.tmp-4242-0", "Party.sns.sonvia-aB3dE9",
                             ".Party.sns.sonvia-aB3dE", ".Party.sns.sonvia-aB3_E9", ".Party.sns.sonvia-aB3dE9.part",
                             "..sonvia-aB3dE9", ".Party.sns.Sonvia-aB3dE9"})
        EXPECT_FALSE(Beside::IsOne(name)) << name;

    // No folder: nothing made, and why.
    std::string path = "unchanged";
    EXPECT_EQ(-1, Beside::Make((folder.Path() / "none" / "Party.sns").string(), 0644, path));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ("", path);
}

}  // namespace
