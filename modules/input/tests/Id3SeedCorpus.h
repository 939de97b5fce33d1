#pragma once

#include <string>
#include <vector>

namespace sonvia::input::test {

class ScratchFolder;

// Tagged files, made the way the tag reader's tests make them (byte by byte,
// with id3lib, with FFmpeg's muxer), for the tag fuzzer to start from and the
// fuzz corpus test to damage: ID3v2.2, 2.3 and 2.4 tags (every text encoding,
// unsynchronisation, extended headers, 2.4 frame flags and sizes), ID3v1
// tags in Latin-1 and UTF-8, and Lyrics3 tags. Temporary files go into
// scratch. Throws std::runtime_error when a file cannot be made.
std::vector<std::string> Id3SeedCorpus(const ScratchFolder& scratch);

}  // namespace sonvia::input::test
