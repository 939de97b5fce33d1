#pragma once

// A list of texts handed out as one text with a separator between neighbours.
#include <string>
#include <vector>

namespace sonvia {
namespace api {

// Characters of the joined text without its terminator; -1 for an empty list.
int JoinedLength(const std::vector<std::wstring>& texts);

// Writes the joined text and a closing NUL (JoinedLength + 1 characters);
// an empty list writes nothing.
void WriteJoined(const std::vector<std::wstring>& texts, wchar_t separator, wchar_t* buffer);

}  // namespace api
}  // namespace sonvia
