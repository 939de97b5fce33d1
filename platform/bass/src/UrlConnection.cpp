/*
 * Ties a URL's buffer, metadata syncs and download thread together for one stream. The download
 * starts in the constructor, once the buffer and syncs it writes to exist, and close() takes the
 * three down again.
 */
#include "UrlConnection.h"

namespace sonvia::bass {

UrlConnection::UrlConnection(const std::string& url, const UrlDownload::Settings& settings, int64_t windowBytes)
    : mBuffer(std::make_shared<NetworkBuffer>(windowBytes)),
      mSyncs(std::make_shared<MetaSyncDispatcher>()),
      mDownload(std::make_shared<UrlDownload>(url, settings, mBuffer, mSyncs))
{
    mDownload->start();
}

UrlConnection::~UrlConnection()
{
    close();
}

bool UrlConnection::tags(DWORD type, std::string* text) const
{
    switch (type) {
    case BASS_TAG_HTTP:
    case BASS_TAG_ICY: {
        // A copy taken under the download's lock, so the thread may go on meanwhile.
        const ResponseHeaders headers = mDownload->headers();
        if (type == BASS_TAG_ICY && !headers.fromStreamingServer())
            return false;
        *text = headers.block();
        return !text->empty();
    }
    case BASS_TAG_META:
        *text = mSyncs->latest();
        return !text->empty();
    default:
        return false;
    }
}

void UrlConnection::close()
{
    // Lets an explicit close() and another caller's take turns.
    std::lock_guard<std::mutex> lock(mCloseMutex);
    mBuffer->cancel();
    mDownload->stop();
    mSyncs->stop();
}

} // namespace sonvia::bass
