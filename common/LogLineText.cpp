#include "LogLineText.h"

#include <cstdint>
#include <cwchar>

namespace {

// wchar_t is signed here: a stray value read as negative must not widen to 64 bits.
unsigned long CodeOf(wchar_t c)
{
    return static_cast<std::uint32_t>(c);
}

// The marks, embeddings, overrides and isolates that change the direction
// of the text around them: one in a name could turn the words after it.
bool IsDirectionControl(unsigned long code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

bool IsLogControl(wchar_t c)
{
    const auto code = CodeOf(c);
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           IsDirectionControl(code) || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
}

void AppendLogEscape(std::wstring& out, wchar_t c)
{
    switch (c) {
    case L'\n': out += L"\\n"; return;
    case L'\r': out += L"\\r"; return;
    case L'\t': out += L"\\t"; return;
    case L'\0': out += L"\\0"; return;
    default: break;
    }
    const auto code = CodeOf(c);
    wchar_t buffer[16] = {};
    std::swprintf(buffer, 16, code < 0x100 ? L"\\x%02lx" : code < 0x10000 ? L"\\u%04lx" : L"\\U%08lx", code);
    out += buffer;
}

std::wstring LogLineText(const std::wstring& text)
{
    size_t first = 0;
    while (first < text.size() && !IsLogControl(text[first]))
        ++first;
    if (first == text.size())
        return text;
    std::wstring line = text.substr(0, first);
    line.reserve(text.size() + 8);
    for (size_t at = first; at < text.size(); ++at) {
        if (IsLogControl(text[at]))
            AppendLogEscape(line, text[at]);
        else
            line += text[at];
    }
    return line;
}

std::wstring LogLinesText(const std::wstring& text)
{
    std::wstring lines;
    lines.reserve(text.size());
    size_t from = 0;
    while (true) {
        const size_t end = text.find(L'\n', from);
        lines += LogLineText(text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from));
        if (end == std::wstring::npos)
            return lines;
        lines += L'\n';
        from = end + 1;
    }
}
