/*
 * Checks both text conversions from tables of cases: each case first asks for the size without a
 * buffer, then converts into a buffer filled with "#" and must get the same result. The marker
 * shows where writing stopped. Separate tests pass buffers that are too small or exactly full, to
 * hold the conversions to their bounds and to their different treatment of the terminator, which
 * only the narrow direction writes.
 */
#include "TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ToWideCase {
    const char* label;
    unsigned int codePage;
    std::string source;
    int length;            // -1: NUL-terminated
    // 0 stands for an empty source as well as a rejected one.
    int expectedCount;     // size query result
    std::wstring expected; // converted characters
};

// A case is shown by its name: a test's name is then the same in every build.
void PrintTo(const ToWideCase& c, std::ostream* out)
{
    *out << c.label;
}

class MultiByteToWide : public ::testing::TestWithParam<ToWideCase> {};

TEST_P(MultiByteToWide, CountsAndConverts)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.expectedCount, MultiByteToWideChar(c.codePage, 0, c.source.c_str(), c.length, nullptr, 0));
    // Sixteen places are more than any case in the table needs, so the place after the text exists
    // and can be checked below.
    std::vector<wchar_t> buffer(16, L'#');
    const int written = MultiByteToWideChar(c.codePage, 0, c.source.c_str(), c.length, buffer.data(),
                                            static_cast<int>(buffer.size() * sizeof(wchar_t)));
    EXPECT_EQ(c.expectedCount, written);
    EXPECT_EQ(c.expected, std::wstring(buffer.data(), static_cast<size_t>(written)));
    EXPECT_EQ(L'#', buffer[static_cast<size_t>(written)]) << "no terminator is written";
}

// The length of 4 makes the NUL an ordinary character; with -1 the count would be 3. In the
// invalid_utf8 case the two good letters before the cut sequence are dropped as well, so the count
// is 0.
INSTANTIATE_TEST_SUITE_P(Cases, MultiByteToWide, ::testing::Values(
    ToWideCase{"ascii", CP_ACP, "abc", -1, 3, L"abc"},
    ToWideCase{"utf8_two_byte", CP_UTF8, "\xC3\xA9t\xC3\xA9", -1, 3, L"\u00e9t\u00e9"},
    ToWideCase{"outside_bmp_counts_once", CP_UTF8, "\xF0\x9F\x8E\xB5!", -1, 2, L"\U0001F3B5!"},
    ToWideCase{"explicit_length_with_nul", CP_ACP, std::string("abc\0", 4), 4, 4, std::wstring(L"abc\0", 4)},
    ToWideCase{"invalid_utf8", CP_UTF8, "ab\xC3", -1, 0, L""},
    ToWideCase{"overlong_utf8", CP_UTF8, "\xC0\xAF", -1, 0, L""},
    ToWideCase{"non_ascii_under_ascii", CP_ACP, "a\xC3\xA9", -1, 0, L""},
    ToWideCase{"empty", CP_UTF8, "", -1, 0, L""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MultiByteToWide, NeverWritesPastCapacity)
{
    wchar_t buffer[3] = {L'#', L'#', L'#'};
    // The size is given in bytes and has room for two wide characters, so the result is 2 and not
    // the 4 of a size query.
    EXPECT_EQ(2, MultiByteToWideChar(CP_UTF8, 0, "abcd", -1, buffer, 2 * sizeof(wchar_t)));
    EXPECT_EQ(L'a', buffer[0]);
    EXPECT_EQ(L'b', buffer[1]);
    EXPECT_EQ(L'#', buffer[2]);
}

struct ToNarrowCase {
    const char* label;
    unsigned int codePage;
    std::wstring source;
    int expectedResult;    // bytes plus one for the terminator, 0 when nothing converted
    std::string expected;
};

void PrintTo(const ToNarrowCase& c, std::ostream* out)
{
    *out << c.label;
}

class WideToMultiByte : public ::testing::TestWithParam<ToNarrowCase> {};

TEST_P(WideToMultiByte, CountsAndConverts)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.expectedResult, WideCharToMultiByte(c.codePage, 0, c.source.c_str(), -1, nullptr, 0, nullptr, nullptr));
    char buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(c.expectedResult,
              WideCharToMultiByte(c.codePage, 0, c.source.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr));
    // A string built from the pointer ends at the first NUL, so it matches only when the
    // terminator directly follows the text.
    if (c.expectedResult > 0)
        EXPECT_EQ(c.expected, std::string(buffer)) << "terminated after the converted bytes";
    else
        EXPECT_EQ('#', buffer[0]) << "nothing written";
}

// Each result is the byte count plus one: the two bytes of U+00E9 give 3, and so does the "ab"
// kept before a character that ASCII cannot hold. When the first character already fails, the
// result is 0, not 1.
INSTANTIATE_TEST_SUITE_P(Cases, WideToMultiByte, ::testing::Values(
    ToNarrowCase{"utf8_e_acute", CP_UTF8, L"\u00e9", 3, "\xC3\xA9"},
    ToNarrowCase{"utf8_outside_bmp", CP_UTF8, L"\U0001F3B5", 5, "\xF0\x9F\x8E\xB5"},
    ToNarrowCase{"ascii", CP_ACP, L"abc", 4, "abc"},
    ToNarrowCase{"ascii_cut_at_first_non_ascii", CP_ACP, L"ab\u00e9cd", 3, "ab"},
    ToNarrowCase{"ascii_first_char_non_ascii", CP_ACP, L"\u00e9abc", 0, ""},
    ToNarrowCase{"empty", CP_UTF8, L"", 0, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WideToMultiByte, FullBufferGetsNoTerminatorPastIt)
{
    char buffer[4] = {'#', '#', '#', '!'};
    // Three bytes fit exactly; the terminator must not land on buffer[3].
    EXPECT_EQ(4, WideCharToMultiByte(CP_UTF8, 0, L"abc", 3, buffer, 3, nullptr, nullptr));
    EXPECT_EQ(std::string("abc!"), std::string(buffer, 4));
}

TEST(WideToMultiByte, MultiByteCharacterThatDoesNotFitIsNotSplit)
{
    char buffer[3] = {'#', '#', '#'};
    // "a" takes one byte and U+00E9 needs two, 3 in a buffer of 2, so the conversion stops. One
    // byte was produced, hence the result 2, and the NUL goes into the free second byte.
    EXPECT_EQ(2, WideCharToMultiByte(CP_UTF8, 0, L"a\u00e9", 2, buffer, 2, nullptr, nullptr));
    EXPECT_EQ('a', buffer[0]);
    EXPECT_EQ('\0', buffer[1]);
}

}  // namespace
