#pragma once

#include <string>

// What the decoder input module reads from a source name (a path or a URL).
namespace sonvia::input {

// Lower-cased character by character.
std::wstring LowerCase(std::wstring text);

// The extension of what the name names, its ASCII letters lower-cased (a web
// location's path, never its query: "mp3" of "ftp://host/a.MP3?sig=b"); empty
// when it has none.
std::wstring LoadExtension(const std::wstring& name);

// A web location (http, https or ftp, the scheme in any letter case) is an
// internet stream; anything else is a file.
bool IsStreamName(const std::wstring& name);

// The last part of the name (after its last "/") without its extension.
std::wstring DisplayName(const std::wstring& name);

// The extension of what the name names, in its own letter case: of its last
// part, of a web location's path (never of its query, "ogg" of
// "http://host/a.ogg?sig=b.mp3"); empty when that holds no ".".
std::wstring TypeExtension(const std::wstring& name);

}  // namespace sonvia::input
