/*
 * Checks how raw ID3 tag bytes become wide strings, and what happens to malformed ones. The table
 * sends each encoding number and byte string through one parameterized test, whose fixture holds
 * no state. ID3v1 text carries no encoding number, so its loop checks a choice made from the bytes
 * alone: UTF-8 or Latin-1. The last test covers the length limit.
 */
#include "Id3Text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using sonvia::input::DecodeId3Text;

struct TextCase {
    const char* what;
    int encoding;
    // May hold NULs, so cases with one inside pass a length: the plain literal "AB\0CD" would end
    // after two bytes.
    std::string bytes;
    std::wstring expected;
};

// GoogleTest names a failing parameter through this operator, which it finds because it shares the
// namespace of TextCase.
std::ostream& operator<<(std::ostream& os, const TextCase& c)
{
    return os << c.what;
}

class Id3TextDecoding : public ::testing::TestWithParam<TextCase> {};

TEST_P(Id3TextDecoding, FollowsTheEncodingByte)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(c.expected, DecodeId3Text(c.encoding, c.bytes));
}

// Two cases share a little-endian mark but not a byte order: 00 43 must be read swapped as C,
// while 00 4e stays U+4E00. Literals are split where a following letter would otherwise extend a
// hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, Id3TextDecoding,
    ::testing::Values(
        TextCase{"latin-1 accent", 0, "Caf\xe9", L"Caf\u00e9"},
        TextCase{"latin-1 up to the first NUL", 0, std::string("AB\0CD", 5), L"AB"},
        TextCase{"utf-16 little-endian mark", 1, std::string("\xff\xfe" "C\0" "\xe9\0" "\xac\x20", 8), L"C\u00e9\u20ac"},
        TextCase{"utf-16 big-endian mark", 1, std::string("\xfe\xff\0C" "\0\xe9" "\x20\xac", 8), L"C\u00e9\u20ac"},
        TextCase{"utf-16 big-endian without mark", 2, std::string("\0C\0a", 4), L"Ca"},
        TextCase{"utf-16 as id3lib writes it", 1, std::string("\xff\xfe\0C" "\0\xe9" "\x20\xac", 8), L"C\u00e9\u20ac"},
        TextCase{"cjk stays as marked", 1, std::string("\xff\xfe\x00\x4e\x8c\x4e\x09\x4e", 8), L"\u4e00\u4e8c\u4e09"},
        TextCase{"utf-16 surrogate pair", 1, std::string("\xff\xfe\x3c\xd8\xb5\xdf", 6), L"\U0001F3B5"},
        TextCase{"utf-16 lone surrogate", 1, std::string("\xff\xfe\x3c\xd8" "A\0", 6), L"\ufffdA"},
        TextCase{"utf-16 up to the first NUL", 1, std::string("\xff\xfe" "A\0\0\0B\0", 8), L"A"},
        TextCase{"utf-16 odd byte ignored", 1, std::string("\xff\xfe" "A\0B", 5), L"A"},
        TextCase{"utf-8", 3, "Caf\xc3\xa9 \xe2\x82\xac", L"Caf\u00e9 \u20ac"},
        TextCase{"utf-8 that is not: latin-1", 3, "Caf\xe9", L"Caf\u00e9"},
        TextCase{"utf-8 as id3lib writes it", 3, std::string("\xff\xfe" "aC" "\xc3" "f" "\xe2\xa9\xac\x82", 10),
                 L"Caf\u00e9\u20ac"},
        TextCase{"unknown encoding", 4, "text", L""}));

TEST(Id3Text, AnId3v1TextIsUtf8OnlyWhenItIsValidUtf8BeyondAscii)
{
    // 26 letters and four bytes fill the 30 bytes of an ID3v1 field, so its broken last character
    // is dropped. The same four bytes alone cannot have been cut by the field and read as Latin-1.
    const std::pair<std::string, std::wstring> cases[] = {
        {"Plain", L"Plain"},
        {"Caf\xc3\xa9", L"Caf\u00e9"},
        {"\xf0\x9f\x8e\xb5 \xe6\x97\xa5", L"\U0001F3B5 \u65e5"},
        {"Caf\xe9", L"Caf\u00e9"},
        {"Caf\xc3\xa9\xe9", L"Caf\u00c3\u00a9\u00e9"},      // a Latin-1 byte after UTF-8: Latin-1
        {"\xc0\xaf", L"\u00c0\u00af"},                        // overlong
        {"\xed\xa0\x80", L"\u00ed\u00a0\u0080"},             // a surrogate
        {"\xf4\x90\x80\x80", L"\u00f4\u0090\u0080\u0080"}, // beyond U+10FFFF
        {"\xa9t\xe9", L"\u00a9t\u00e9"},                      // a stray continuation byte
        {std::string(26, 'a') + "\xc3\xa9\xe2\x82", std::wstring(26, L'a') + L"\u00e9"},  // a full field ended within a character
        {"\xc3\xa9\xe2\x82", L"\u00c3\u00a9\u00e2\u0082"},  // a short one did not: Latin-1
        {std::string(28, 'a') + "\xe2\x82", std::wstring(28, L'a') + L"\u00e2\u0082"},  // nothing whole beyond ASCII
        {std::string("\xc3\xa9\0\xe9", 4), L"\u00e9"},        // up to the first NUL
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(expected, sonvia::input::DecodeId3v1Text(bytes)) << bytes;
}

TEST(Id3Text, IsCutToTheLimit)
{
    // Without a third argument the limit is 1024 characters.
    EXPECT_EQ(std::wstring(1024, L'x'), DecodeId3Text(0, std::string(3000, 'x')));
    EXPECT_EQ(std::wstring(5, L'x'), DecodeId3Text(3, std::string(9, 'x'), 5));
}

}  // namespace
