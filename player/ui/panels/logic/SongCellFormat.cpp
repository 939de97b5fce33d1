/*
 * Turns stored column values into the text of a song list cell. FormatCell picks the rule by
 * column id, reads the number with one of the two lenient parsers, and prints it through Printed;
 * text without a leading number reads as 0 instead of failing.
 */
#include "logic/SongCellFormat.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace Sonvia::UI::Panels {

namespace {

constexpr int BitRateColumn = 7;
constexpr int SampleRateColumn = 22;
constexpr int SizeColumn = 23;
constexpr int TimeColumn = 24;

// Lets the compiler check the arguments against the format. GCC accepts the attribute in this
// place on a declaration but not on a definition, hence the separate line.
std::wstring Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::wstring Printed(const char* format, ...)
{
    char buffer[64];
    va_list arguments;
    va_start(arguments, format);
    // Output longer than 63 characters is cut, and the buffer still ends in a null.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

double ReadLeadingReal(const std::wstring& text)
{
    wchar_t* end = nullptr;
    const double value = std::wcstod(text.c_str(), &end);
    // wcstod leaves end at the start when it could convert nothing.
    return end == text.c_str() ? 0.0 : value;
}

}  // namespace

long ReadLeadingNumber(const std::wstring& text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == L' ' || text[at] == L'\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) {
        negative = text[at] == L'-';
        ++at;
    }
    long value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        const int digit = text[at] - L'0';
        // Tested before multiplying, because signed overflow is undefined. With a limit of 127, 12
        // followed by 7 passes (120 / 10 = 12), while 12 followed by 8 is clamped (119 / 10 = 11).
        if (value > (LONG_MAX - digit) / 10)
            return negative ? LONG_MIN : LONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::wstring FormatCell(int columnId, const std::wstring& text)
{
    switch (columnId) {
    case BitRateColumn:
        return Printed("%ld kbps", ReadLeadingNumber(text));
    case SampleRateColumn: {
        const double kiloHertz = ReadLeadingReal(text) / 1000.0;
        // "44100" gives 44.100 kHz; zero, negative and unreadable values give "unknown".
        return kiloHertz > 0 ? Printed("%0.3f kHz", kiloHertz) : std::wstring(L"unknown");
    }
    case SizeColumn: {
        const float scale = 1.0f / 1024.0f;
        // 5242880 bytes times 1/1024 twice is 5.0.
        const float megabytes = static_cast<float>(ReadLeadingNumber(text)) * scale * scale;
        return Printed("%0.1f MB", static_cast<double>(megabytes));
    }
    case TimeColumn: {
        const long seconds = ReadLeadingNumber(text) / 1000;
        if (seconds < 0)
            return L"stream";
        return Printed("%2ld:%02ld", seconds / 60, seconds % 60);
    }
    default:
        return text;
    }
}

}  // namespace Sonvia::UI::Panels
