#pragma once

#include <string>
#include <string_view>

namespace Sonvia::Helpers {

// The five parts of a URI reference, split the way RFC 3986 (appendix B)
// splits it, over UTF-8 bytes. Nothing is decoded. A scheme must start with a
// letter and hold only letters, digits, "+", "-" and "."; otherwise the text
// has none and is read from its start as authority, path and so on.
struct UriParts {
    bool hasScheme = false;
    std::string scheme;
    bool hasAuthority = false;
    std::string authority;
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;

    static UriParts Parse(std::string_view text);
};

// Each "%" followed by two hexadecimal digits becomes the one byte of that
// code; "+" stays. A "%" without two hexadecimal digits after it stays as it
// is and clears *wellFormed (when given).
std::string PercentDecode(std::string_view text, bool* wellFormed = nullptr);

}  // namespace Sonvia::Helpers
