#pragma once

#include <memory>

#include "ByteSource.h"
#include "PluginRegistry.h"
#include "Stream.h"

namespace sonvia::bass {

// Finds the decoder for some bytes: the built-in formats first (WAV, AIFF,
// Ogg Vorbis, then MPEG audio), then every loaded add-on.
class StreamFactory {
public:
    // Null with *error set: the first specific failure a decoder reported, else
    // BASS_ERROR_FILEFORM.
    static std::shared_ptr<Stream> open(std::unique_ptr<ByteSource> source, const PluginRegistry& plugins,
                                        Stream::Origin origin, int* error);
    // A rate and channel count that a stream can be made with.
    static bool usableFormat(const SonviaBassFormat& format);
};

} // namespace sonvia::bass
