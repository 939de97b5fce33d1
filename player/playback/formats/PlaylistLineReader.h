#pragma once

#include "formats/PlaylistReadQuota.h"
#include "helpers/Utf16Text.h"

#include <cstddef>
#include <iosfwd>
#include <string>

namespace Sonvia::Services {

// The lines of a line-based playlist file (M3U, PLS), as bytes. A line ends at
// a line feed; one carriage return before it is dropped, so CRLF files read as
// LF files do. A byte-order mark at the start is dropped; a file that starts
// with a UTF-16 one (either byte order) is read as UTF-16 and its lines come
// as UTF-8 (U+FFFD for a surrogate without its partner). Lines longer than
// MaxLineBytes are skipped whole without being held in memory, so any input
// reads to its end in bounded memory. With a quota, the stop flag is looked
// at every few kilobytes, also within a long line, and a set one ends the
// lines there.
class PlaylistLineReader {
public:
    static constexpr std::size_t MaxLineBytes = 999;
    static constexpr std::size_t BytesPerLook = 4096;

    explicit PlaylistLineReader(std::istream& in, PlaylistReadQuota* quota = nullptr) : mIn(in), mQuota(quota) {}

    // The next line; false at the end of the stream or once stopped. A line
    // that was too long comes back empty with tooLong set.
    bool Next(std::string& line, bool& tooLong);

private:
    // The next byte of the file, or of a UTF-16 file's text as UTF-8; EOF at its end.
    int NextByte();
    int RawByte();
    // Reads the start of the file for a byte-order mark.
    void ReadMark();

    std::istream& mIn;
    PlaylistReadQuota* mQuota;
    std::size_t mUnlooked = 0;
    bool mStarted = false;
    bool mEnded = false;
    enum class Form { Bytes, Utf16Little, Utf16Big } mForm = Form::Bytes;
    Helpers::Utf16Decoder mUtf16;
    // Bytes read ahead (the start of a file without a mark) or made (UTF-8 of a UTF-16 unit).
    std::string mPending;
    std::size_t mPendingAt = 0;
};

}  // namespace Sonvia::Services
