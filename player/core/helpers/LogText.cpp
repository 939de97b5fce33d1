#include "helpers/LogText.h"

#include "LogLineText.h"
#include "WebLocation.h"

#include <algorithm>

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

// Where text may begin an address without a scheme: the start of the text,
// or after a space or a quote (not after a '/', '?' or '#' of an address).
bool StartsWord(const std::wstring& text, size_t at)
{
    if (at == 0)
        return true;
    const wchar_t c = text[at - 1];
    return c <= L' ' || c == 0x7F || c == L'"' || c == L'\'' || c == L'<' || c == L'>';
}

// The end of the authority that starts at `from`.
size_t AuthorityEnd(const std::wstring& text, size_t from)
{
    size_t end = from;
    while (end < text.size() && !EndsAuthority(text[end]))
        ++end;
    return end;
}

}  // namespace

std::wstring WithoutCredentials(const std::wstring& text)
{
    std::wstring result = text;
    // "scheme://user:pass@host", and "http//user:pass@host" as a link of the
    // program's own scheme may write it.
    size_t from = 0;
    for (size_t mark = result.find(L"//"); mark != std::wstring::npos; mark = result.find(L"//", from)) {
        from = mark + 2;
        const bool colon = mark > 0 && result[mark - 1] == L':';
        const size_t name = colon ? mark - 1 : mark;
        size_t scheme = name;
        while (scheme > 0 && IsSchemeCharacter(result[scheme - 1]))
            --scheme;
        while (scheme < name && !IsLetter(result[scheme]))
            ++scheme;
        if (scheme == name || (!colon && !sonvia::IsWebLocation(result.substr(scheme, name - scheme) + L":")))
            continue;
        const size_t end = AuthorityEnd(result, from);
        const size_t at = end > from ? result.rfind(L'@', end - 1) : std::wstring::npos;
        if (at != std::wstring::npos && at >= from)
            result.erase(from, at + 1 - from);
    }
    // "user:pass@host" with no scheme at all: a word whose authority holds a
    // ':' before its last '@' loses everything up to that '@'.
    for (size_t word = 0; word < result.size();) {
        if (EndsAuthority(result[word])) {
            ++word;
            continue;
        }
        const size_t end = AuthorityEnd(result, word);
        const size_t at = result.rfind(L'@', end - 1);
        const bool credentials = StartsWord(result, word) && at != std::wstring::npos && at >= word &&
                                 std::find(result.begin() + word, result.begin() + at, L':') != result.begin() + at;
        if (credentials) {
            result.erase(word, at + 1 - word);
            word = end - (at + 1 - word);
        } else {
            word = end;
        }
    }
    return result;
}

std::wstring LogLine(const std::wstring& text)
{
    return LogLineText(WithoutCredentials(text));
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
        } else if (IsLogControl(c)) {
            AppendLogEscape(quoted, c);
        } else {
            quoted += c;
        }
    }
    quoted += L'"';
    return quoted;
}

}  // namespace Sonvia::Helpers
