#pragma once

#include <string>

namespace Sonvia::Services {

// A wildcard pattern over whole texts: "*" matches any run of characters
// (also none) and "?" any one character; every other character matches
// itself. There is no escape: a "*" or "?" the user typed acts as a wildcard.
class WildcardPattern {
public:
    explicit WildcardPattern(const std::wstring& pattern);

    bool Matches(const std::wstring& text) const;
    // For a text of ASCII characters only, given as bytes.
    bool MatchesAscii(const std::string& text) const;

private:
    std::wstring mPattern;
    std::string mUtf8Pattern;
};

}  // namespace Sonvia::Services
