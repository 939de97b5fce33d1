#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "MetaSyncDispatcher.h"
#include "NetworkBuffer.h"
#include "UrlDownload.h"
#include "bass.h"

namespace sonvia::bass {

// What a URL stream has beyond its decoder: the download with its buffer,
// the response headers as tags, and the metadata syncs.
class UrlConnection {
public:
    // Starts the download at once.
    UrlConnection(const std::string& url, const UrlDownload::Settings& settings, int64_t windowBytes);
    ~UrlConnection();

    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    const std::shared_ptr<NetworkBuffer>& buffer() const { return mBuffer; }
    // The text of a BASS_TAG_* type; false when the stream has none of that kind.
    bool tags(DWORD type, std::string* text) const;
    // See UrlDownload::markOpened.
    bool markOpened() { return mDownload->markOpened(); }
    HSYNC setMetaSync(DWORD channel, SYNCPROC* proc, void* user) { return mSyncs->add(channel, proc, user); }
    // Wakes whoever waits for bytes, then ends the download and the syncs,
    // joining their threads: no callback runs after this returns.
    void close();

private:
    std::shared_ptr<NetworkBuffer> mBuffer;
    std::shared_ptr<MetaSyncDispatcher> mSyncs;
    std::shared_ptr<UrlDownload> mDownload;
    std::mutex mCloseMutex;
};

} // namespace sonvia::bass
