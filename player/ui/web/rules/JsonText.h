#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sonvia::Web {

// The little JSON the web views exchange with their pages: a text as a
// script string literal, and the arrays of texts that page-reading scripts
// answer.
class JsonText {
public:
    // A double-quoted literal in plain ASCII: quotes, backslashes, control
    // characters, "<", ">", "&", U+2028/2029 and everything beyond ASCII are
    // written as escapes, so the literal is safe anywhere in a script.
    static std::string Quote(std::wstring_view text);
    // An array of strings (null entries read as ""); none for anything else.
    static std::optional<std::vector<std::wstring>> ParseStrings(std::string_view json);
};

}  // namespace Sonvia::Web
