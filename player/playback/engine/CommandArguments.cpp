/*
 * Turns text arguments into doubles once, in the constructor, so the getters only convert a stored
 * value. LeadingNumber copies the part of the text that has the form of a decimal number and gives
 * strtod_l just that, so words such as "inf" and hexadecimal forms never reach it. An index
 * outside 0 to 2 reads as 0.0.
 */
#include "engine/CommandArguments.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <limits>
#include <locale.h>

namespace Sonvia::Services {
namespace {

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Decimal point whatever the program's locale says.
locale_t ClassicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return classic;
}

}  // namespace

CommandArguments::CommandArguments(const std::vector<std::wstring>& arguments)
{
    for (size_t n = 0; n < 3 && n < arguments.size(); ++n)
        mValues[n] = LeadingNumber(arguments[n]);
}

double CommandArguments::Value(int n) const
{
    return n >= 0 && n < 3 ? mValues[n] : 0.0;
}

float CommandArguments::Float(int n) const
{
    return static_cast<float>(Value(n));
}

int CommandArguments::Integer(int n) const
{
    const double value = std::trunc(Value(n));
    // Compared before the cast, because casting a double outside the range of int is undefined:
    // 3e9 gives 2147483647.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

bool CommandArguments::Flag(int n) const
{
    return Value(n) == 1.0;
}

double CommandArguments::LeadingNumber(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        number += static_cast<char>(text[i++]);
    size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits)
        number += static_cast<char>(text[i]);
    // Digits on one side of the point are enough: ".5" and "5." are numbers, "." is not.
    if (i < text.size() && text[i] == L'.') {
        number += '.';
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits)
            number += static_cast<char>(text[i]);
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == L'+' || text[j] == L'-'))
            exponent += static_cast<char>(text[j++]);
        // The exponent counts only with a digit in it: "2e3" is 2000, while "2e+" is 2.
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size() && IsDigit(text[j]); ++j)
                exponent += static_cast<char>(text[j]);
            number += exponent;
        }
    }
    const double value = strtod_l(number.c_str(), nullptr, ClassicLocale());
    // An exponent can overflow to infinity, so "1e999" ends as 0.0.
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace Sonvia::Services
