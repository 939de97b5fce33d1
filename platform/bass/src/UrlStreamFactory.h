#pragma once

#include <memory>

#include "PluginRegistry.h"
#include "Stream.h"
#include "UrlConnection.h"

namespace sonvia::bass {

// Makes the stream of a URL whose download has started: waits for the
// server's answer, finds the format as the bytes come in (libsndfile's
// containers, MPEG audio, then the add-ons) and the pre-buffer.
class UrlStreamFactory {
public:
    // Null with *error set: the download's failure, else the first specific
    // failure a decoder reported, else BASS_ERROR_FILEFORM.
    static std::shared_ptr<Stream> open(const std::shared_ptr<UrlConnection>& connection,
                                        const PluginRegistry& plugins, DWORD flags, int64_t prebufferBytes,
                                        int* error);
};

} // namespace sonvia::bass
