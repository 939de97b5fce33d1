#pragma once

#include <string>

namespace Sonvia::Services {

// The text lower-cased character by character (Unicode's simple mappings),
// whatever locale the program runs in: search and sort compare these.
std::wstring LowerText(const std::wstring& text);

// The same for UTF-8 text, kept in UTF-8 (whose byte order is the order of
// the characters): the lower-cased text replaces out.
void LowerUtf8(const char* text, std::string& out);

// ASCII text lower-cased into out; false (out unusable) when the text holds
// anything else.
bool LowerAscii(const char* text, std::string& out);

}  // namespace Sonvia::Services
