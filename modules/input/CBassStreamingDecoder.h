#pragma once

#include "CBassDecoder.h"
#include "IThread.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

// The decoder of an internet stream ("http://", "https://", "ftp://").
// Create returns at once: a worker connects, buffers and reports the result
// in "AsyncLoadResult" (the URL, or empty on failure), showing its progress
// in "StatusInfo". Underruns pause the transport and re-buffer on a worker;
// a download that stalls or breaks off ends the source with its error; a
// looping source that ends re-connects. Stream titles go to
// "DisplayUpdate". The first raw bytes (with a whole leading ID3v2 tag) are
// kept in a temporary file of the decoder's own for the metadata.
//
// Close refuses (false) while a worker connects or re-buffers: the worker
// then stops, closes and deletes the decoder itself. The raw bytes file is
// deleted at such a Close already.
class CBassStreamingDecoder : public CBassDecoder {
public:
    explicit CBassStreamingDecoder(IAudioInfo* audioInfo);
    ~CBassStreamingDecoder() override;

    bool Create() override;
    bool Close() override;
    void Stop() override;
    void GetBuffer(int channel, float* output) override;
    void GetMetaData(std::vector<std::wstring>& list) override;
    bool IsStopped() override { return mStopped; }
    // A live stream (no known length) never ends the song.
    int EndInLastBlock() override { return GetDuration() >= 0 ? CBassDecoder::EndInLastBlock() : -1; }
    bool IsCreated() override;
    int32_t Seek(int32_t milliseconds, bool relative) override;
    void Run() override;

protected:
    // A download that stalled or broke off before the end: said as such.
    void ReportReadError(int code) override;

private:
    static void* OpenUrl(void* self);
    static void* ReBuffer(void* self);
    static void CALLBACK DownloadProc(const void* buffer, DWORD length, void* user);
    static void CALLBACK MetaSyncProc(HSYNC handle, DWORD channel, uintptr_t data, void* user);

    void BufferStream();
    // Marks the decoder created and live and names it in "AsyncLoadResult"; false when cancelled.
    bool Start();
    void ReportStreamError(int code);
    bool IsCancelled();
    size_t GetAvailableDataSize() const;
    void StartWorker(void* (*body)(void*));
    void JoinWorker();
    void Reconnect();
    void Underrun();
    // Stops, closes and deletes a decoder its owner has let go of.
    void FinishCancelled();
    void Shutdown();
    void SetText(int id, const std::wstring& text, bool notifyModules);
    void OpenTempFile();
    void CloseTempFile();
    // Removes the file by its name; an open file stays writable, unnamed.
    void DeleteTempFileName();

    // Copies: a cancelled decoder outlives its source.
    const std::wstring mUrl;
    // As error texts name it: no credentials or query, one line.
    const std::wstring mLogUrl;
    bool mCancelled = false;
    // Holding a stream the render thread may read, and no worker that could
    // wait for the render thread.
    std::atomic<bool> mLive{false};
    // The transport was paused for a re-buffer by this decoder.
    bool mPausedTransport = false;
    int32_t mUnderrunCount = 0;
    float mRebufferSeconds = 2.5f;
    float mBufferTimeout = 300.0f;
    size_t mTempFileLimit = 1024;
    std::string mTempFilePath;
    size_t mTempFileWritten = 0;
    bool mTempFileDone = false;
    std::FILE* mTempFile = nullptr;
    std::unique_ptr<IThread> mThread;
    std::unique_ptr<IMutex> mMutex;
};
