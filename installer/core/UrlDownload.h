#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "DownloadEventQueue.h"
#include "Sha256.h"

namespace sonvia::installer {

// One file's download through libcurl on a worker thread, into a temporary
// file (mode 0600) in the destination folder, hashed as it arrives. The
// thread reports the response, the data, and the end (finished with the
// digest, or failed with libcurl's code and text) to the event queue. The
// file is kept only when CommitTo renames it into place; otherwise the
// destructor removes it.
class UrlDownload {
public:
    struct Options {
        std::string url;
        std::string folder;
        long connectTimeoutSeconds = 30;
        // Ends a transfer that receives nothing for this long.
        long lowSpeedTimeSeconds = 30;
    };

    // Makes the temporary file and prepares the request; throws
    // std::runtime_error when either cannot be done.
    UrlDownload(uint64_t id, Options options, DownloadEventQueue& events);
    // Cancels, waits for the thread, and removes the file unless committed.
    ~UrlDownload();

    UrlDownload(const UrlDownload&) = delete;
    UrlDownload& operator=(const UrlDownload&) = delete;

    void Start();
    // Asks the transfer to stop; returns at once. libcurl checks the request
    // at least about once a second, even while the server is silent.
    void Cancel();

    // After the finished report: makes the file readable by all and renames
    // it to `path` (replacing a file there). Throws std::system_error.
    void CommitTo(const std::string& path);

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, int64_t, int64_t, int64_t, int64_t);

    void Run();
    void Respond();
    void Fail(int code, const std::string& description);
    bool CloseFile();

    const uint64_t mId;
    const Options mOptions;
    DownloadEventQueue& mEvents;
    std::string mTemporaryPath;
    int mFile = -1;
    void* mEasy = nullptr;
    std::atomic<bool> mCancelled{false};
    bool mCommitted = false;
    // Worker thread only, until it has ended.
    Sha256 mDigest;
    bool mResponded = false;
    std::thread mThread;
};

} // namespace sonvia::installer
