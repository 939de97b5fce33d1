#pragma once

#include "ByteSource.h"

namespace sonvia::bass {

// Decides whether bytes are MPEG audio (layer 1, 2 or 3) before libmpg123,
// which resyncs on anything, is let loose on them: after any ID3v2 tags, a
// chain of consecutive frame headers of one version, layer and sample rate
// must start within a short distance.
class MpegFrameProbe {
public:
    static bool looksLikeMpegAudio(ByteSource& source);

    // The length in bytes of the frame whose 4-byte header this is, or 0 when
    // it is not a usable header (free-format frames included).
    static int frameLength(const unsigned char* header);
};

} // namespace sonvia::bass
