#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "IcyDemuxer.h"
#include "IcyHeadReader.h"
#include "MetaSyncDispatcher.h"
#include "NetworkBuffer.h"
#include "ResponseHeaders.h"
#include "bass.h"

namespace sonvia::bass {

// One URL's download through libcurl on a thread of its own: the stream's
// bytes into the buffer (ICY metadata taken out and posted to the syncs),
// the header texts and the bytes to the download callback. Made with
// make_shared: the thread shares ownership, so stop() may come from a
// callback itself.
class UrlDownload : public std::enable_shared_from_this<UrlDownload> {
public:
    struct Settings {
        DWORD connectTimeoutMs = 5000; // the whole time until the stream is opened (see markOpened)
        DWORD readTimeoutMs = 5000;    // longest pause in the data after the first byte
        bool headerTexts = false;      // pass the header texts to the callback first
        DOWNLOADPROC* proc = nullptr;
        void* user = nullptr;
    };

    UrlDownload(std::string url, Settings settings, std::shared_ptr<NetworkBuffer> buffer,
                std::shared_ptr<MetaSyncDispatcher> syncs);
    ~UrlDownload();

    UrlDownload(const UrlDownload&) = delete;
    UrlDownload& operator=(const UrlDownload&) = delete;

    void start();
    // Ends the transfer and joins the thread; no callback runs after this
    // returns, apart from the one that called it.
    void stop();
    // The final response's headers, complete once the buffer has begun.
    ResponseHeaders headers() const;
    // The reader has made the stream: the connection time-out no longer
    // applies. False when it ran out first (the download then ends with
    // BASS_ERROR_TIMEOUT), so that a stream is never made from a download
    // that has given up.
    bool markOpened();

private:
    using Clock = std::chrono::steady_clock;
    // A tag claiming more is handed on in pieces.
    static constexpr size_t kMaxFirstPiece = size_t(16) << 20;
    static constexpr size_t kMaxIcyHead = 16 * 1024;

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);

    void run();
    // The body of the final response starts (or the transfer ended without one).
    void begin(void* easy);
    size_t receive(const unsigned char* data, size_t size);
    void process(const unsigned char* data, size_t size);
    // To the callback; the first piece is held until it holds a leading ID3v2 tag whole.
    void passOn(const unsigned char* data, size_t size);
    void flushFirstPiece();
    void call(const void* data, DWORD length);
    // The BASS code for how the transfer ended.
    int resultCode(int curlResult, bool timedOut) const;

    const std::string mUrl;
    const Settings mSettings;
    const std::shared_ptr<NetworkBuffer> mBuffer;
    const std::shared_ptr<MetaSyncDispatcher> mSyncs;

    // Download thread only.
    ResponseHeaders mReceived;
    IcyHeadReader mHead; // the start of a body that may be an ICY answer's header lines
    std::optional<IcyDemuxer> mIcy;
    std::vector<unsigned char> mFirstPiece;
    bool mFirstPieceDone = false;
    bool mBegun = false;
    bool mPaused = false;
    Clock::time_point mLastData;
    void* mEasy = nullptr;

    mutable std::mutex mHeadersMutex;
    ResponseHeaders mHeaders;

    enum OpenState { kOpening, kOpened, kOpenTimedOut };
    std::atomic<int> mOpenState{kOpening};

    std::atomic<bool> mStopping{false};
    std::mutex mWakeMutex;
    void* mMulti = nullptr; // guarded by mWakeMutex, so stop() can wake the transfer
    std::mutex mStopMutex;
    std::thread mThread;
};

} // namespace sonvia::bass
