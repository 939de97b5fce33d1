#pragma once

#include "ByteSource.h"

namespace sonvia::bass {

// Decides whether bytes are MPEG audio (layer 1, 2 or 3) before libmpg123,
// which resyncs on anything, is let loose on them: after any ID3v2 tags, a
// chain of consecutive frame headers of one version, layer and sample rate
// must start within a short distance.
class MpegFrameProbe {
public:
    // The bytes after the leading tags within which the decision falls.
    static constexpr int64_t kProbeBytes = 64 * 1024 + 4 * 2900;

    static bool looksLikeMpegAudio(ByteSource& source);

    // The whole size of the ID3v2 tag whose 10-byte header this is (footer
    // included), or 0 when it is not one.
    static int64_t id3v2Size(const unsigned char* head);
    // Where the audio starts: after every leading ID3v2 tag.
    static int64_t audioStart(ByteSource& source);

    // The length in bytes of the frame whose 4-byte header this is, or 0 when
    // it is not a usable header (free-format frames included).
    static int frameLength(const unsigned char* header);
};

} // namespace sonvia::bass
