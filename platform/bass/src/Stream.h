#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AddonLibrary.h"
#include "ByteSource.h"
#include "Decoder.h"
#include "bass.h"

namespace sonvia::bass {

class UrlConnection;

// One decoding stream. It keeps a little decoded audio ahead of what it has
// delivered, so that it knows it has ended the moment its last sample leaves,
// not one failed read later. Every operation takes the stream's own lock.
// A URL stream's decoder may be waiting for bytes: the stream then delivers
// what it has and says it is stalled.
class Stream {
public:
    struct Origin {
        std::shared_ptr<AddonLibrary> addon; // null for built-in formats
        HPLUGIN plugin = 0;
        std::string filename;
        bool hasFilename = false;
        DWORD flags = 0;
        std::shared_ptr<UrlConnection> connection; // URL streams: the download, its tags and syncs
    };

    Stream(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder> decoder, Origin origin);
    ~Stream();

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // False when the first read fails: the data only looked like the format.
    bool prime();

    void info(BASS_CHANNELINFO* info) const;
    // Bytes delivered (whole frames), or -1 with *error set: BASS_ERROR_ENDED
    // after the last sample, or the error that ended a URL's download early.
    int64_t getData(void* buffer, uint32_t bytes, int* error);
    DWORD activity();
    int64_t lengthBytes() const; // -1 when unknown
    uint64_t positionBytes() const;
    // BASS_OK or an error code; also revives a stream that has ended or stopped.
    int setPosition(uint64_t bytes);
    void stop();
    // -1 with *error set for a mode that has no answer.
    int64_t filePosition(DWORD mode, int* error) const;

    uint32_t frameBytes() const { return mFrameBytes; }
    uint32_t sampleRate() const { return mFormat.sampleRate; }

    // Null for a stream that is not a URL stream.
    UrlConnection* connection() const { return mOrigin.connection.get(); }
    // Ends the download and the callbacks (joining their threads) without the
    // stream's lock, so a callback that is running may still call into it.
    void shutdown();

private:
    static constexpr int64_t kLookaheadFrames = 1024;

    int64_t pendingFrames() const { return mPendingFrames - mPendingOffset; }
    void fillLookahead();
    void noteDecoderEnd(bool clean);
    // Why nothing more comes: BASS_ERROR_ENDED, or a URL download's time-out
    // or connection error.
    int endError() const;

    mutable std::mutex mMutex;
    Origin mOrigin;
    std::unique_ptr<ByteSource> mSource;
    std::unique_ptr<Decoder> mDecoder; // declared after what it reads from, so it goes first
    const SonviaBassFormat mFormat;
    const uint32_t mFrameBytes;
    int64_t mLengthFrames;

    int64_t mPosition = 0;       // next frame to deliver
    int64_t mDecodePosition = 0; // next frame the decoder produces
    bool mDecoderEnded = false;
    bool mDecoderWaiting = false; // the last read found no bytes yet
    bool mDecodeFailed = false; // the decoder ended on an error, not at the end of the data
    bool mStopped = false;
    std::vector<float> mPending; // decoded, not yet delivered
    int64_t mPendingFrames = 0;
    int64_t mPendingOffset = 0;
};

} // namespace sonvia::bass
