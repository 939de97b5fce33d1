#pragma once

#include "IAudioDecoder.h"
#include "SampleFifo.h"
#include "bass.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IAudioInfo;
class IAudioStream;

// Decodes a local file through BASS into 32-bit float samples: one block of
// every channel per decode step, kept per channel until the module takes it
// channel by channel. Handles the end of the file, looping, seeking and the
// file's metadata.
class CBassDecoder : public IAudioDecoder {
public:
    explicit CBassDecoder(IAudioInfo* audioInfo);
    ~CBassDecoder() override;
    CBassDecoder(const CBassDecoder&) = delete;
    CBassDecoder& operator=(const CBassDecoder&) = delete;

    bool Create() override;
    bool Initialize(int32_t blockSize, int keptChannels) override;
    bool Close() override;
    void Flush() override;
    void Stop() override;
    void GetBuffer(int channel, float* output) override;
    int GetChannels() override;
    int GetSampleRate() override;
    int GetDuration() override;
    void GetMetaData(std::vector<std::wstring>& list) override;
    bool IsStopped() override { return mStopped; }
    bool IsCreated() override { return mCreated; }
    bool IsDataAvailable() override { return true; }
    int EndInLastBlock() override { return mEndInBlock; }
    int32_t Seek(int32_t milliseconds, bool relative) override;

    // The decode step: one block of every channel from BASS.
    virtual void Run();

    // Pauses the BASS channel; nothing in the module calls it.
    void Pause();

protected:
    // The metadata of the open stream, described as the file (a path) with
    // this display name.
    void GetMetaData(const std::wstring& file, const std::wstring& name, std::vector<std::wstring>& list);
    void ReportError(int code);
    // A read that failed for another reason than the end of the data.
    virtual void ReportReadError(int code);
    bool LogPasses(int level) const;

    int mModuleId;
    int32_t mBlockSize = 0;
    std::atomic<bool> mStopped{false};
    bool mCreated = false;
    bool mEndReached = false;
    // The data has ended and the source has stopped there; see EndInLastBlock.
    bool mEnded = false;
    int mEndInBlock = -1;
    std::vector<float> mInterleaved;
    std::vector<SampleFifo> mChannelFifos;  // the kept channels'
    int mKeptChannels = 0;
    IAudioInfo* mAudioInfo;
    IAudioStream* mAudioStream = nullptr;
    std::atomic<HSTREAM> mStream{0};  // set by a stream's worker, read by the render thread
    BASS_CHANNELINFO mChannelInfo{};
};
