// The calls of network streams: making a URL stream, its tags and its syncs.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "ApiGuard.h"
#include "BassLibrary.h"
#include "UrlConnection.h"
#include "UrlStreamFactory.h"
#include "bass.h"

using namespace sonvia::bass;

namespace {

// Bytes a millisecond of the network buffer stands for: 320 kbit/s, the
// highest MPEG audio rate that radio stations use.
constexpr int64_t kBufferBytesPerMs = 40;
// Lower limit of the window, 262144 bytes. At 40 bytes a millisecond it decides the size for
// buffers of up to 6553 ms.
constexpr int64_t kMinWindowBytes = 256 * 1024;

bool hasKnownScheme(const char* url)
{
    for (const char* scheme : {"http://", "https://", "ftp://"}) {
        if (strncasecmp(url, scheme, std::strlen(scheme)) == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" {

HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user)
{
    return guarded<HSTREAM>(0, [&] {
        BassLibrary& library = BassLibrary::instance();
        if (!library.initialised())
            return fail(BASS_ERROR_INIT, HSTREAM(0));
        if (!url || !*url)
            return fail(BASS_ERROR_ILLPARAM, HSTREAM(0));
        // Starting part way into the remote file is not offered, so an offset other than 0 is
        // refused before a connection is made.
        if (offset != 0)
            return fail(BASS_ERROR_NOTAVAIL, HSTREAM(0));
        if (!hasKnownScheme(url))
            return fail(BASS_ERROR_FILEOPEN, HSTREAM(0));

        UrlDownload::Settings settings;
        settings.connectTimeoutMs = library.config(BASS_CONFIG_NET_TIMEOUT);
        const DWORD readTimeout = library.config(BASS_CONFIG_NET_READTIMEOUT);
        // A read timeout of 0 means the connect timeout applies to reads too; with the default
        // settings both are 5000.
        settings.readTimeoutMs = readTimeout != 0 ? readTimeout : settings.connectTimeoutMs;
        settings.headerTexts = (flags & BASS_STREAM_STATUS) != 0;
        settings.proc = proc;
        settings.user = user;
        // Widened to 64 bits before multiplying, since a large DWORD setting would overflow 32
        // bits. The default 5000 ms gives 200000 bytes, which the lower limit raises to 262144.
        const int64_t windowBytes =
            std::max(kMinWindowBytes, static_cast<int64_t>(library.config(BASS_CONFIG_NET_BUFFER)) * kBufferBytesPerMs);
        // Percentages above 100 are cut to 100, so the prebuffer never exceeds the window. The
        // default 75 percent of 262144 bytes is 196608.
        const int64_t prebufferBytes =
            windowBytes * std::min<int64_t>(100, library.config(BASS_CONFIG_NET_PREBUF)) / 100;

        auto connection = std::make_shared<UrlConnection>(url, settings, windowBytes);
        int error = BASS_OK;
        std::shared_ptr<Stream> stream =
            UrlStreamFactory::open(connection, library.plugins(), flags, prebufferBytes, &error);
        if (!stream) {
            // The connection is shared, so dropping this pointer alone might not end it; it is
            // closed explicitly.
            connection->close();
            return fail(error, HSTREAM(0));
        }
        // Passed as a copy, because the stream is still needed for the shutdown if BASS was freed
        // while it was being opened.
        const HSTREAM handle = library.addStream(stream, &error);
        if (!handle)
            stream->shutdown();
        setError(error);
        return handle;
    });
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD /*param*/, SYNCPROC* proc, void* user)
{
    return guarded<HSYNC>(0, [&] {
        std::shared_ptr<Stream> stream = BassLibrary::instance().findStream(handle);
        if (!stream)
            return fail(BASS_ERROR_HANDLE, HSYNC(0));
        if (type != BASS_SYNC_META)
            return fail(BASS_ERROR_ILLTYPE, HSYNC(0));
        // Without a connection there is no source of metadata, so the sync is refused and not left
        // to wait forever.
        if (!stream->connection())
            return fail(BASS_ERROR_NOTAVAIL, HSYNC(0));
        if (!proc)
            return fail(BASS_ERROR_ILLPARAM, HSYNC(0));
        const HSYNC sync = stream->connection()->setMetaSync(handle, proc, user);
        // Only a stream being freed meanwhile refuses.
        if (!sync)
            return fail(BASS_ERROR_HANDLE, HSYNC(0));
        setError(BASS_OK);
        return sync;
    });
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags)
{
    return guarded<const char*>(nullptr, [&]() -> const char* {
        std::shared_ptr<Stream> stream = BassLibrary::instance().findStream(handle);
        if (!stream)
            return fail(BASS_ERROR_HANDLE, static_cast<const char*>(nullptr));
        // The caller keeps the pointer while the download may change the
        // tags or the stream may be freed: each thread reads its own copy.
        thread_local std::string text;
        if (!stream->connection() || !stream->connection()->tags(tags, &text))
            return fail(BASS_ERROR_NOTAVAIL, static_cast<const char*>(nullptr));
        setError(BASS_OK);
        // The pointer holds until this thread asks for tags again, even those of another stream,
        // because its calls share one text.
        return text.c_str();
    });
}

} // extern "C"
