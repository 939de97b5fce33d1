#pragma once

#include <cstddef>
#include <string>

// The text of an ID3v2 text field as a wide string, decoded by the frame's
// encoding byte: 0 Latin-1, 1 UTF-16 with a byte-order mark, 2 UTF-16
// big-endian, 3 UTF-8. The text ends at its first NUL and is cut to
// maxCharacters; an unknown encoding gives the empty text.
namespace sonvia::input {

constexpr size_t kId3MaxCharacters = 1024;

std::wstring DecodeId3Text(int encoding, const std::string& bytes, size_t maxCharacters = kId3MaxCharacters);

// The 8-bit text of an ID3v1 tag, which names no encoding: UTF-8 when it is
// valid UTF-8 with a character beyond ASCII (as some writers put there; a
// character cut off by the end of a full field is dropped), Latin-1 otherwise.
std::wstring DecodeId3v1Text(const std::string& bytes, size_t maxCharacters = kId3MaxCharacters);

}  // namespace sonvia::input
