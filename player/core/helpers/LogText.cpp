#include "helpers/LogText.h"

#include <cstdint>
#include <cwchar>

namespace Sonvia::Helpers {
namespace {

bool IsLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsSchemeCharacter(wchar_t c)
{
    return IsLetter(c) || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
}

bool EndsAuthority(wchar_t c)
{
    return c == L'/' || c == L'?' || c == L'#' || c == L'"' || c == L'\'' || c == L'<' || c == L'>' ||
           c == L'\\' || c <= L' ' || c == 0x7F;
}

// wchar_t is signed here: a stray value read as negative must not widen to 64 bits.
unsigned long CodeOf(wchar_t c)
{
    return static_cast<std::uint32_t>(c);
}

// Characters that end or break a line, or that are no text at all.
bool IsControl(wchar_t c)
{
    const auto code = CodeOf(c);
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
}

std::wstring Escape(wchar_t c)
{
    switch (c) {
    case L'\n': return L"\\n";
    case L'\r': return L"\\r";
    case L'\t': return L"\\t";
    case L'\0': return L"\\0";
    default: break;
    }
    const auto code = CodeOf(c);
    wchar_t buffer[16] = {};
    std::swprintf(buffer, 16, code < 0x100 ? L"\\x%02lx" : code < 0x10000 ? L"\\u%04lx" : L"\\U%08lx", code);
    return buffer;
}

}  // namespace

std::wstring WithoutCredentials(const std::wstring& text)
{
    std::wstring result = text;
    size_t from = 0;
    for (size_t mark = result.find(L"://"); mark != std::wstring::npos; mark = result.find(L"://", from)) {
        from = mark + 3;
        size_t scheme = mark;
        while (scheme > 0 && IsSchemeCharacter(result[scheme - 1]))
            --scheme;
        while (scheme < mark && !IsLetter(result[scheme]))
            ++scheme;
        if (scheme == mark)
            continue;
        size_t end = from;
        while (end < result.size() && !EndsAuthority(result[end]))
            ++end;
        const size_t at = end > from ? result.rfind(L'@', end - 1) : std::wstring::npos;
        if (at != std::wstring::npos && at >= from)
            result.erase(from, at + 1 - from);
    }
    return result;
}

std::wstring LogQuoted(const std::wstring& text)
{
    const std::wstring plain = WithoutCredentials(text);
    std::wstring quoted = L"\"";
    quoted.reserve(plain.size() + 2);
    for (const wchar_t c : plain) {
        if (c == L'"' || c == L'\\') {
            quoted += L'\\';
            quoted += c;
        } else if (IsControl(c)) {
            quoted += Escape(c);
        } else {
            quoted += c;
        }
    }
    quoted += L'"';
    return quoted;
}

}  // namespace Sonvia::Helpers
