#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Sonvia::Testing {

// What a program test gives the program and reads back from its library.

// A WAV file of `seconds` of stereo noise at 44.1 kHz (`seed` picks the
// noise, so that songs differ), its folders made first; its path.
std::string WriteSong(const std::filesystem::path& path, double seconds, uint32_t seed = 1);

// The rows a query gives on a library file, the fields of a row joined by
// '|', NULL read as "(null)".
std::vector<std::string> Rows(const std::filesystem::path& database, const char* sql);

}  // namespace Sonvia::Testing
