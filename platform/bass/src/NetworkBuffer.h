#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace sonvia::bass {

// The bytes of a URL stream between its download thread and its decoder.
// Offsets count from the first byte of the stream. A stream of known size
// (up to kMaxWholeBytes) is kept whole, so the decoder can go back anywhere;
// any other stream is a live one: once reading has begun, bytes well behind
// the reader are dropped and the download waits while a window's worth is
// unread.
class NetworkBuffer {
public:
    static constexpr int64_t kMaxWholeBytes = int64_t(256) << 20;

    explicit NetworkBuffer(int64_t windowBytes) : mWindowBytes(windowBytes) {}

    NetworkBuffer(const NetworkBuffer&) = delete;
    NetworkBuffer& operator=(const NetworkBuffer&) = delete;

    // Download side.
    // The server answered and the stream's bytes begin; totalSize -1 when unknown.
    void begin(int64_t totalSize);
    void append(const unsigned char* data, size_t size);
    // No more bytes will come; error is BASS_OK for a complete download.
    void finish(int error);
    // False while a live stream has a window's worth unread.
    bool hasRoom() const;

    // Reader side.
    // Waits until the stream's bytes begin (BASS_OK) or the download failed first (its error).
    int waitUntilBegun();
    // Copies what is there from offset on without waiting; -1 when those bytes were dropped.
    int64_t copy(int64_t offset, void* out, int64_t size) const;
    // Waits until more than `have` bytes are downloaded; false when none will come.
    bool waitForMore(int64_t have);
    // The reader stands at offset; a live stream may drop what lies well behind it.
    void setReadPosition(int64_t offset);
    // Lets a live stream hold back the download; until then everything is kept,
    // so that the formats can be probed from the first byte.
    void startFlowControl();
    // Wakes every waiter for good; the download is being freed.
    void cancel();

    int64_t downloaded() const;
    int64_t totalSize() const;
    int64_t firstKept() const;
    bool keepsEverything() const;
    // No more bytes will come (complete, failed or cancelled).
    bool finished() const;
    int finishError() const;

private:
    static constexpr int64_t kKeepBehind = 64 * 1024;

    const int64_t mWindowBytes;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<unsigned char> mBytes; // offsets mBase .. mBase + size
    int64_t mBase = 0;
    int64_t mReadPosition = 0;
    int64_t mTotalSize = -1;
    bool mBegun = false;
    bool mWhole = false;
    bool mFlowControl = false;
    bool mFinished = false;
    int mFinishError = 0;
};

} // namespace sonvia::bass
