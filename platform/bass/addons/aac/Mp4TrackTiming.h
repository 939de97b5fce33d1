#pragma once

#include <cstdint>
#include <vector>

#include "BassAddon.h"

namespace sonvia::bassaac {

// What the boxes of an MP4 file say about one track's time line: the length
// of its media and the edit that shows it. FFmpeg applies where an edit
// starts but not where it ends, and keeps no media duration once it has
// applied one; these are read from the boxes themselves.
struct Mp4TrackTiming {
    uint32_t trackId = 0;
    uint32_t movieTimescale = 0; // "mvhd": the unit of edit durations
    uint32_t mediaTimescale = 0; // "mdhd": the unit of the media's times
    int64_t mediaDuration = 0;   // in the media time scale; 0 when not given
    // Exactly one edit shows media (empty edits aside), at the normal rate.
    bool edited = false;
    int64_t editDuration = 0;  // in the movie time scale
    int64_t editMediaTime = 0; // where the edit starts in the media, in its time scale

    // Every track of the file's "moov" box; none when there is no readable
    // one. Reads from io's current position on and leaves it anywhere.
    static std::vector<Mp4TrackTiming> readAll(const SonviaBassIO& io);
};

} // namespace sonvia::bassaac
