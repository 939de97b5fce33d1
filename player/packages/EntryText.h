#pragma once

#include "IStreamContainer.h"

#include <cstddef>
#include <string>

namespace Sonvia {
namespace IO {

// The text of the current entry with its lines joined without separators, as
// the package documents are read. False, with the text left empty, when the
// entry is longer than `limit` characters or cannot be read.
bool ReadJoinedLines(API::IStreamContainer& container, std::wstring& text, std::size_t limit = 16u << 20);

// Writes `text` through the container's text writer of the entry just started.
void WriteEntryText(wxTextOutputStream& out, const std::wstring& text);

}  // namespace IO
}  // namespace Sonvia
