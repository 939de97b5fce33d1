#include "GatedDecoder.h"

#include <algorithm>

namespace sonvia::bass {

int64_t GatedDecoder::read(float* out, int64_t frames)
{
    if (!mSource.buffer().finished()) {
        // At most as many bytes as 16-bit PCM (more for wider PCM): compressed
        // formats need less, so this errs on the side of waiting.
        const SonviaBassFormat& format = mDecoder->format();
        const int64_t bytesPerSample = std::max<int64_t>(2, format.originalBits / 8);
        int64_t needed = std::min<int64_t>(frames, 65536) * format.channels * bytesPerSample + kSlackBytes;
        if (mSource.size() >= 0)
            needed = std::min(needed, mSource.size() - mSource.tell());
        if (mSource.bufferedAhead() < needed)
            return kWaiting;
    }
    return mDecoder->read(out, frames);
}

bool GatedDecoder::canSeekTo(int64_t /*frame*/)
{
    const NetworkBuffer& buffer = mSource.buffer();
    return buffer.keepsEverything() && buffer.finished() && buffer.finishError() == BASS_OK;
}

} // namespace sonvia::bass
