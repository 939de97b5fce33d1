/*
 * Turns a running URL download into a stream while its bytes still arrive. Once the server has
 * answered, libsndfile is tried, then an MPEG probe on the bytes so far, then the add-ons. After
 * the format is found, flow control starts and the pre-buffer fills. The stream is then primed,
 * and markOpened() decides last whether it came in time. Until then the connection time-out covers
 * all these steps.
 */
#include "UrlStreamFactory.h"

#include <algorithm>

#include "AddonDecoder.h"
#include "GatedDecoder.h"
#include "Mpg123FeedDecoder.h"
#include "MpegFrameProbe.h"
#include "NetworkByteSource.h"
#include "SndfileDecoder.h"
#include "StreamFactory.h"

namespace sonvia::bass {

namespace {

// The bytes that have arrived so far: a probe on them never waits, and takes
// their end for the stream's end only once the download is over.
class ArrivedBytes final : public ByteSource {
public:
    ArrivedBytes(const NetworkBuffer& buffer, int64_t end, bool complete)
        : mBuffer(buffer), mEnd(end), mComplete(complete)
    {
    }

    int64_t read(void* buffer, int64_t size) override
    {
        // Reads stop at the end fixed at construction, even if more has arrived since. With an end
        // of 1000 and a position of 900, a read of 400 asks for 100.
        const int64_t got = mBuffer.copy(mPosition, buffer, std::min(size, mEnd - mPosition));
        if (got > 0)
            mPosition += got;
        return got;
    }
    bool seek(int64_t offset) override
    {
        if (offset < 0 || offset > mEnd)
            return false;
        mPosition = offset;
        return true;
    }
    int64_t tell() const override { return mPosition; }
    // While the download runs the total is given as unknown, so a cut-off chain of frames is not
    // judged as a finished file.
    int64_t size() const override { return mComplete ? mEnd : -1; }

private:
    const NetworkBuffer& mBuffer;
    const int64_t mEnd;
    const bool mComplete;
    int64_t mPosition = 0;
};

// MPEG audio is known as soon as a chain of frame headers has arrived; that
// it is not, only once the probe's whole window after the tags has.
bool isMpegAudio(NetworkBuffer& buffer)
{
    while (true) {
        // Read before the byte count: if the download ends in between, the loop merely goes round
        // again. The other way round, an old count could pass for the whole stream.
        const bool complete = buffer.finished();
        const int64_t end = buffer.downloaded();
        ArrivedBytes arrived(buffer, end, complete);
        if (MpegFrameProbe::looksLikeMpegAudio(arrived))
            return true;
        // If the audio starts at byte 2000, "no" has to wait until 2000 + kProbeBytes have arrived
        // or the download is over.
        if (complete || end >= MpegFrameProbe::audioStart(arrived) + MpegFrameProbe::kProbeBytes)
            return false;
        buffer.waitForMore(end);
    }
}

} // namespace

std::shared_ptr<Stream> UrlStreamFactory::open(const std::shared_ptr<UrlConnection>& connection,
                                               const PluginRegistry& plugins, DWORD flags, int64_t prebufferBytes,
                                               int* error)
{
    NetworkBuffer& buffer = *connection->buffer();
    *error = buffer.waitUntilBegun();
    if (*error != BASS_OK)
        return nullptr;

    auto source = std::make_unique<NetworkByteSource>(connection->buffer());
    Stream::Origin origin;
    // BASS_UNICODE describes the text of the URL, not the stream made from it.
    origin.flags = flags & ~BASS_UNICODE;
    origin.connection = connection;

    int specificError = BASS_OK;
    const auto accept = [&](OpenResult& result) {
        if (result.decoder)
            return true;
        // Keeps the first failure that says more than "not this format".
        if (specificError == BASS_OK && result.error != BASS_ERROR_FILEFORM)
            specificError = result.error;
        return false;
    };
    std::unique_ptr<Decoder> decoder;
    OpenResult result = SndfileDecoder::open(*source);
    if (accept(result)) {
        decoder = std::make_unique<GatedDecoder>(std::move(result.decoder), *source);
    } else if (isMpegAudio(buffer)) {
        // Once the probe says MPEG, the add-ons are not tried, even if this open fails.
        result = Mpg123FeedDecoder::open(*source);
        if (accept(result))
            decoder = std::move(result.decoder);
    } else {
        for (const auto& [handle, addon] : plugins.loaded()) {
            result = AddonDecoder::open(addon, *source);
            if (accept(result)) {
                // Add-on and libsndfile decoders are wrapped in a gate on the source; the MPEG
                // feed decoder is used as it is.
                decoder = std::make_unique<GatedDecoder>(std::move(result.decoder), *source);
                origin.addon = addon;
                origin.plugin = handle;
                break;
            }
        }
    }
    if (!decoder) {
        // Bytes that stopped coming are the download's failure, not the format's.
        const int downloadError = buffer.finished() ? buffer.finishError() : BASS_OK;
        *error = downloadError != BASS_OK   ? downloadError
                 : specificError != BASS_OK ? specificError
                                            : BASS_ERROR_FILEFORM;
        return nullptr;
    }
    if (!StreamFactory::usableFormat(decoder->format())) {
        *error = BASS_ERROR_FORMAT;
        return nullptr;
    }

    buffer.startFlowControl();
    // Asked for 64000 bytes of a 20000-byte stream, this waits for 20000. With an unknown total
    // the full amount stands, and the loop ends early when waitForMore() gives false.
    int64_t prebuffer = prebufferBytes;
    if (buffer.totalSize() >= 0)
        prebuffer = std::min(prebuffer, buffer.totalSize());
    for (int64_t have = buffer.downloaded(); have < prebuffer; have = buffer.downloaded()) {
        if (!buffer.waitForMore(have))
            break;
    }

    // Moving the source pointer leaves the source itself in place, so the decoder's reference to
    // it stays valid.
    auto stream = std::make_shared<Stream>(std::move(source), std::move(decoder), std::move(origin));
    if (!stream->prime()) {
        *error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    // If the time-out won, the finished stream is dropped here.
    if (!connection->markOpened()) {
        *error = BASS_ERROR_TIMEOUT;
        return nullptr;
    }
    *error = BASS_OK;
    return stream;
}

} // namespace sonvia::bass
