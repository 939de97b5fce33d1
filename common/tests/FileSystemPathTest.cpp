#include "FileSystemPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using sonvia::FromPath;
using sonvia::PathBytes;
using sonvia::PathText;
using sonvia::ToPath;

struct NameCase {
    const char* label;
    std::string bytes;  // as the disk holds the name
    std::wstring text;  // as the program holds it
};

// A case is shown by its name: a test's name is then the same in every build.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.label;
}

class PathNames : public ::testing::TestWithParam<NameCase> {};

// Both ways, and through the file system: the name made from the text is the
// bytes, and a listing of the folder gives the text back.
TEST_P(PathNames, ComeBackAsTheSameBytes)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(c.text, PathText(c.bytes));
    EXPECT_EQ(c.bytes, PathBytes(c.text));
    EXPECT_EQ(c.bytes, ToPath(c.text).native());
    EXPECT_EQ(c.text, FromPath(fs::path(c.bytes)));

    std::string pattern = (fs::temp_directory_path() / "sonvia-path-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    const std::wstring folder = PathText(pattern);
    const fs::path file = ToPath(folder + L"/" + c.text);
    std::ofstream(file) << "x";
    EXPECT_TRUE(fs::is_regular_file(pattern + "/" + c.bytes));
    std::set<std::wstring> listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(ToPath(folder)))
        listed.insert(FromPath(entry.path().filename()));
    EXPECT_EQ(std::set<std::wstring>{c.text}, listed);
    fs::remove_all(pattern);
}

INSTANTIATE_TEST_SUITE_P(Names, PathNames, ::testing::Values(
    NameCase{"ascii", "song 1.mp3", L"song 1.mp3"},
    NameCase{"accents", "jos\xC3\xA9 \xC3\x9F \xC3\xB1", L"jos\u00e9 \u00df \u00f1"},
    NameCase{"cjk_and_emoji", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\xB5", L"\u4e2d\u6587 \U0001F3B5"},
    NameCase{"latin1_byte", "caf\xE9.mp3", L"caf\U001000E9.mp3"},
    NameCase{"cut_sequence", "a\xC3", L"a\U001000C3"},
    NameCase{"lead_then_ascii", "\xC3(", L"\U001000C3("},
    NameCase{"overlong_slash", "\xC0\xAF", L"\U001000C0\U001000AF"},
    NameCase{"encoded_surrogate", "\xED\xA0\x80", L"\U001000ED\U001000A0\U00100080"},
    NameCase{"beyond_unicode", "\xF4\x90\x80\x80", L"\U001000F4\U00100090\U00100080\U00100080"},
    NameCase{"lone_continuations", "\x80\xBF\xFF", L"\U00100080\U001000BF\U001000FF"},
    // The characters stray bytes become, written as valid UTF-8, are stray
    // bytes too: the way back gives these four bytes, not one.
    NameCase{"stray_character_as_utf8", "\xF4\x80\x82\x80", L"\U001000F4\U00100080\U00100082\U00100080"},
    NameCase{"valid_around_invalid", "\xC3\xA9\xE9\xC3\xA9", L"\u00e9\U001000E9\u00e9"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PathBytes, WritesWhatNoNameCanHoldAsAReplacement)
{
    const std::wstring text = {L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0x110000)};
    EXPECT_EQ("a\xEF\xBF\xBD" "b\xEF\xBF\xBD", PathBytes(text));
    // A private-use character beside the stray-byte ones is an ordinary character.
    EXPECT_EQ("\xF4\x80\x80\x80", PathBytes(L"\U00100000"));
    EXPECT_EQ(L"\U00100000", PathText("\xF4\x80\x80\x80"));
}

}  // namespace
