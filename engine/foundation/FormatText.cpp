/*
 * Expands a printf-like format in one pass, taking an argument for each value directive and
 * appending to the caller's string.
 */
#include "FormatText.h"

#include <charconv>

namespace {

void appendAscii(std::wstring& output, const char* begin, const char* end)
{
    for (const char* p = begin; p != end; ++p)
        output += static_cast<wchar_t>(*p);
}

void appendFixed(std::wstring& output, double value)
{
    // The largest finite double has 309 digits before the point; with a sign, the point and six
    // decimals that makes 317 characters, so 400 are enough.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    appendAscii(output, buffer, result.ptr);
}

}  // namespace

void FormatText(va_list arguments, const wchar_t* format, std::wstring& output)
{
    if (format == nullptr)
        return;
    va_list args;
    // Reading from a copy leaves the caller's list where it was; va_end below closes the copy.
    va_copy(args, arguments);
    for (const wchar_t* p = format; *p != L'\0'; ++p) {
        if (*p != L'%') {
            output += *p;
            continue;
        }
        const wchar_t directive = p[1];
        if (directive == L'\0')
            break;  // a lone "%" at the end has nothing to format
        ++p;
        switch (directive) {
        case L'd':
        case L'x':
            output += std::to_wstring(va_arg(args, int));
            break;
        case L'f':
            appendFixed(output, va_arg(args, double));
            break;
        case L's': {
            const wchar_t* text = va_arg(args, const wchar_t*);
            if (text != nullptr)
                output += text;
            break;
        }
        case L'c':
            output += static_cast<wchar_t>(va_arg(args, int));
            break;
        case L'%':
            output += L'%';
            break;
        default:
            // Takes no argument: "%5d" gives "<error>5<error>d", and the value meant for it goes
            // to the next directive.
            output += L"<error>";
            output += directive;
            output += L"<error>";
            break;
        }
    }
    va_end(args);
}
