#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace Sonvia::Services {

// The lines of a line-based playlist file (M3U, PLS), as bytes. A line ends at
// a line feed; one carriage return before it is dropped, so CRLF files read as
// LF files do. A byte-order mark before the first line is dropped. Lines longer
// than MaxLineBytes are skipped whole without being held in memory, so any
// input reads to its end in bounded memory.
class PlaylistLineReader {
public:
    static constexpr std::size_t MaxLineBytes = 999;

    explicit PlaylistLineReader(std::istream& in) : mIn(in) {}

    // The next line; false at the end of the stream. A line that was too long
    // comes back empty with tooLong set.
    bool Next(std::string& line, bool& tooLong);

private:
    std::istream& mIn;
    bool mFirst = true;
    bool mEnded = false;
};

}  // namespace Sonvia::Services
