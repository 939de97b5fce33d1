/*
 * Checks the wide-string formatter through a variadic wrapper that seeds the result with a prompt,
 * so each expectation also proves that FormatText appends to the string it is given.
 */
#include "FormatText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>

namespace {

std::wstring format(const wchar_t* text, ...)
{
    std::wstring out = L"> ";
    va_list args;
    va_start(args, text);
    FormatText(args, text, out);
    va_end(args);
    return out;
}

TEST(FormatText, Directives)
{
    EXPECT_EQ(L"> Buffering: 42 %", format(L"Buffering: %d %%", 42));
    EXPECT_EQ(L"> 0.500000", format(L"%f", 0.5));
    EXPECT_EQ(L"> 255", format(L"%x", 255)) << "decimal, not hexadecimal";
    EXPECT_EQ(L"> name=sn_room", format(L"name=%s", L"sn_room"));
    EXPECT_EQ(L"> A", format(L"%c", static_cast<int>(L'A')));
    EXPECT_EQ(L"> <error>q<error>", format(L"%q"));
    EXPECT_EQ(L"> <error>5<error>d", format(L"%5d", 7)) << "no widths";
    EXPECT_EQ(L"> -3 and -1.250000", format(L"%d and %f", -3, -1.25));
    EXPECT_EQ(L"> 100", format(L"100%")) << "a lone % at the end stops the walk";
}

TEST(FormatText, NumbersIgnoreTheLocale)
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // Format first, restore the C locale, and only then compare: the process-wide locale is reset
    // before the check, whatever its outcome, and later tests keep a decimal point.
    const std::wstring text = format(L"%f", 0.5);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(L"> 0.500000", text);
}

}  // namespace
