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

// The last '@' from `from` up to `end`; npos when there is none. Looked for
// within the authority alone: a search back through the whole text for each
// word would make a long text's line take time with its square.
size_t LastAt(const std::wstring& text, size_t from, size_t end)
{
    for (size_t at = end; at > from; --at) {
        if (text[at - 1] == L'@')
            return at - 1;
    }
    return std::wstring::npos;
}

}  // namespace

std::wstring WithoutCredentials(const std::wstring& text)
{
    // Both passes copy what they keep instead of erasing what they drop, so
    // a long text with many addresses takes time with its length.
    // "scheme://user:pass@host", and "http//user:pass@host" as a link of the
    // program's own scheme may write it.
    std::wstring kept;
    kept.reserve(text.size());
    size_t copied = 0;
    size_t from = 0;
    for (size_t mark = text.find(L"//"); mark != std::wstring::npos; mark = text.find(L"//", from)) {
        from = mark + 2;
        const bool colon = mark > 0 && text[mark - 1] == L':';
        const size_t name = colon ? mark - 1 : mark;
        size_t scheme = name;
        while (scheme > 0 && IsSchemeCharacter(text[scheme - 1]))
            --scheme;
        while (scheme < name && !IsLetter(text[scheme]))
            ++scheme;
        if (scheme == name || (!colon && !sonvia::IsWebLocation(text.substr(scheme, name - scheme) + L":")))
            continue;
        const size_t end = AuthorityEnd(text, from);
        const size_t at = LastAt(text, from, end);
        if (at != std::wstring::npos) {
            kept.append(text, copied, from - copied);
            copied = at + 1;
            from = at + 1;
        }
    }
    kept.append(text, copied, std::wstring::npos);
    // "user:pass@host" with no scheme at all: a word whose authority holds a
    // ':' before its last '@' loses everything up to that '@'.
    std::wstring result;
    result.reserve(kept.size());
    for (size_t word = 0; word < kept.size();) {
        if (EndsAuthority(kept[word])) {
            result += kept[word];
            ++word;
            continue;
        }
        const size_t end = AuthorityEnd(kept, word);
        const size_t at = LastAt(kept, word, end);
        const bool credentials = StartsWord(kept, word) && at != std::wstring::npos &&
                                 std::find(kept.begin() + word, kept.begin() + at, L':') != kept.begin() + at;
        const size_t keep = credentials ? at + 1 : word;
        result.append(kept, keep, end - keep);
        word = end;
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
