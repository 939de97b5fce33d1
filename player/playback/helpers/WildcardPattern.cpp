#include "helpers/WildcardPattern.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::Services {
namespace {

// Greedy, going back only to the last "*": linear for the usual patterns,
// never worse than text length times pattern length.
template <class Text> bool Match(const Text& pattern, const Text& text)
{
    size_t p = 0;
    size_t t = 0;
    size_t starAt = Text::npos;
    size_t resumeAt = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starAt != Text::npos) {
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

WildcardPattern::WildcardPattern(const std::wstring& pattern)
    : mPattern(pattern), mUtf8Pattern(Helpers::ToUtf8(pattern))
{
}

bool WildcardPattern::Matches(const std::wstring& text) const
{
    return Match(mPattern, text);
}

bool WildcardPattern::MatchesAscii(const std::string& text) const
{
    // One byte is one character here; a character of the pattern beyond
    // ASCII (several bytes, none of them "*" or "?") matches no byte of it.
    return Match(mUtf8Pattern, text);
}

}  // namespace Sonvia::Services
