#include "MpegFrameMap.h"

#include "MpegFrameProbe.h"

namespace sonvia::bass {

namespace {

int samplesPerFrameOf(const unsigned char* header)
{
    const int versionBits = (header[1] >> 3) & 3; // 3: MPEG-1
    const int layerBits = (header[1] >> 1) & 3;   // 3: layer I, 2: layer II, 1: layer III
    if (layerBits == 3)
        return 384;
    if (layerBits == 2 || versionBits == 3)
        return 1152;
    return 576;
}

} // namespace

void MpegFrameMap::advance(const NetworkBuffer& buffer)
{
    const int64_t end = buffer.downloaded();
    unsigned char header[4];
    while (mNext + 4 <= end && buffer.copy(mNext, header, 4) == 4) {
        const int length = MpegFrameProbe::frameLength(header);
        if (length == 0) {
            // Junk or a tag between frames: on to the next header.
            ++mNext;
            continue;
        }
        if (mNext + length > end)
            break;
        if (mSamplesPerFrame == 0)
            mSamplesPerFrame = samplesPerFrameOf(header);
        ++mFrames;
        mNext += length;
    }
}

} // namespace sonvia::bass
