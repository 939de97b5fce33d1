#include "helpers/WildcardPattern.h"

namespace Sonvia::Services {

bool WildcardPattern::Matches(const std::wstring& text) const
{
    // Greedy, going back only to the last "*": linear for the usual patterns,
    // never worse than text length times pattern length.
    size_t p = 0;
    size_t t = 0;
    size_t starAt = std::wstring::npos;
    size_t resumeAt = 0;
    const size_t patternLength = mPattern.size();
    while (t < text.size()) {
        if (p < patternLength && mPattern[p] == L'*') {
            starAt = p++;
            resumeAt = t;
        } else if (p < patternLength && (mPattern[p] == L'?' || mPattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starAt != std::wstring::npos) {
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < patternLength && mPattern[p] == L'*')
        ++p;
    return p == patternLength;
}

}  // namespace Sonvia::Services
