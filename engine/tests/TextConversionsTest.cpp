/*
 * Checks the engine's string conversions at their edges: counted and NUL-terminated input,
 * characters outside ASCII, malformed UTF-8 and empty strings.
 */
#include "TextConversions.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineTextConversions, EdgeCases)
{
    EXPECT_EQ(std::string("abc"), toNarrowString(L"abc", 3));
    EXPECT_EQ(std::string("abc"), toNarrowString(L"abc", -1));
    // One character that cannot be converted empties the whole result; the abc after it is not
    // kept.
    EXPECT_EQ(std::string(), toNarrowString(L"\u00e9abc", -1));
    EXPECT_EQ(std::string("\xC3\xA9" "abc"), Utf16ToUtf8(L"\u00e9abc", -1));
    EXPECT_EQ(std::wstring(L"abc"), toWideString("abc", -1));
    EXPECT_EQ(std::wstring(L"abc\0", 4), toWideString("abc", 4)) << "a counted NUL stays";
    EXPECT_EQ(std::wstring(L"\U0001F3B5"), Utf8ToUtf16("\xF0\x9F\x8E\xB5", -1));
    EXPECT_EQ(std::wstring(), Utf8ToUtf16("\xFF", -1));
    for (auto narrow : {toNarrowString(L"", -1), Utf16ToUtf8(L"", -1)})
        EXPECT_TRUE(narrow.empty());
    for (auto wide : {toWideString("", -1), Utf8ToUtf16("", -1)})
        EXPECT_TRUE(wide.empty());
}

}  // namespace
