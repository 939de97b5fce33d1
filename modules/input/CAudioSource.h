#pragma once

#include "IAudioDecoder.h"
#include "IAudioInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One source of the decoder input module: its settings (gain, mute, loop,
// lead-in) and the one decoder that plays its file or stream.
class CAudioSource : public IAudioInfo {
public:
    CAudioSource(int moduleId, const std::wstring& name);
    ~CAudioSource() override;
    CAudioSource(const CAudioSource&) = delete;
    CAudioSource& operator=(const CAudioSource&) = delete;

    bool Create();
    bool Close();
    void Flush();
    void Stop();
    // keptChannels: how many of the first channels the module takes (negative: all).
    bool Initialize(int32_t blockSize, int keptChannels = -1);
    bool IsStopped();
    bool IsCreated();
    bool IsDataAvailable();
    // See IAudioDecoder::EndInLastBlock; a source without a decoder has
    // nothing to play and has ended.
    int EndInLastBlock();
    void GetMetaData(std::vector<std::wstring>& list);
    void GetBuffer(int channel, float* output);
    int32_t Seek(int32_t milliseconds, bool relative);
    int GetChannelCount();

    void SetLoop(bool looped) { mLooped = looped; }
    void SetMute(bool muted) { mMuted = muted; }
    // Whole dB, at most 0: a positive value counts as 0 dB.
    void SetGain(int decibels);
    // A negative lead-in counts as none.
    void SetLeadInTime(long milliseconds);

    int GetModuleId() override { return mModuleId; }
    const wchar_t* GetFilename() override { return mFilename.c_str(); }
    int GetPlayTime() override;
    int GetSampleRate() override;
    float GetGain() override { return mGain; }
    int GetLeadInTime() override { return mLeadInTime; }
    bool IsLooped() override { return mLooped; }
    bool IsMuted() override { return mMuted; }

private:
    std::unique_ptr<IAudioDecoder> mDecoder;
    std::wstring mFilename;
    bool mMuted = false;
    bool mLooped = false;
    int32_t mLeadInTime = 0;
    float mGain = 1.0f;
    int mModuleId;
};
