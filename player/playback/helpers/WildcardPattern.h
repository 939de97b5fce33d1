#pragma once

#include <string>

namespace Sonvia::Services {

// A wildcard pattern over whole texts: "*" matches any run of characters
// (also none) and "?" any one character; every other character matches
// itself. There is no escape: a "*" or "?" the user typed acts as a wildcard.
class WildcardPattern {
public:
    explicit WildcardPattern(std::wstring pattern) : mPattern(std::move(pattern)) {}

    bool Matches(const std::wstring& text) const;

private:
    std::wstring mPattern;
};

}  // namespace Sonvia::Services
