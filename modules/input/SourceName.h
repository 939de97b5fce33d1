#pragma once

#include <string>

// What the decoder input module reads from a source name (a path or a URL).
namespace sonvia::input {

// Lower-cased character by character.
std::wstring LowerCase(std::wstring text);

// The text after the last "." lower-cased; the whole name when it has none.
std::wstring LoadExtension(const std::wstring& name);

// A web location (http, https or ftp, the scheme in any letter case) is an
// internet stream; anything else is a file.
bool IsStreamName(const std::wstring& name);

// The last part of the name (after its last "/") without its extension.
std::wstring DisplayName(const std::wstring& name);

// The extension of the last part of the name, empty when that part holds no ".".
std::wstring TypeExtension(const std::wstring& name);

}  // namespace sonvia::input
