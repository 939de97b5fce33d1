/*
 * Picks a decoder for the bytes of a source and builds a primed stream around it. The decoders are
 * tried in turn on the same source, and the first that opens it wins. Its format is checked before
 * the stream is made, and the stream must pass prime() before the caller gets it. *error holds
 * BASS_OK exactly when a stream is returned.
 */
#include "StreamFactory.h"

#include "AddonDecoder.h"
#include "Mpg123Decoder.h"
#include "SndfileDecoder.h"

namespace sonvia::bass {

namespace {

// More channels than any source the player places in its room.
constexpr uint32_t kMaxChannels = 64;

} // namespace

bool StreamFactory::usableFormat(const SonviaBassFormat& format)
{
    return format.channels > 0 && format.channels <= kMaxChannels && format.sampleRate > 0;
}

std::shared_ptr<Stream> StreamFactory::open(std::unique_ptr<ByteSource> source, const PluginRegistry& plugins,
                                            Stream::Origin origin, int* error)
{
    *error = BASS_ERROR_FILEFORM;
    // Tests for exactly zero, so a source that gives a negative size still goes to the decoders.
    if (source->size() == 0)
        return nullptr;

    int specificError = BASS_OK;
    const auto accept = [&](OpenResult& result) {
        if (result.decoder)
            return true;
        // BASS_ERROR_FILEFORM only means "not mine", so it never replaces the first more telling
        // error.
        if (specificError == BASS_OK && result.error != BASS_ERROR_FILEFORM)
            specificError = result.error;
        return false;
    };

    OpenResult result = SndfileDecoder::open(*source);
    if (!accept(result)) {
        result = Mpg123Decoder::open(*source);
        if (!accept(result)) {
            for (const auto& [handle, addon] : plugins.loaded()) {
                result = AddonDecoder::open(addon, *source);
                if (accept(result)) {
                    // The origin shares ownership of the add-on whose decoder the stream will use.
                    origin.addon = addon;
                    origin.plugin = handle;
                    break;
                }
            }
        }
    }
    if (!result.decoder) {
        *error = specificError != BASS_OK ? specificError : BASS_ERROR_FILEFORM;
        return nullptr;
    }

    if (!usableFormat(result.decoder->format())) {
        *error = BASS_ERROR_FORMAT;
        return nullptr;
    }
    auto stream = std::make_shared<Stream>(std::move(source), std::move(result.decoder), std::move(origin));
    if (!stream->prime()) {
        *error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    *error = BASS_OK;
    return stream;
}

} // namespace sonvia::bass
