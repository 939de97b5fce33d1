#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One decoder per source: a local file or an internet stream.
class IAudioDecoder {
public:
    virtual ~IAudioDecoder() = default;
    virtual bool Create() = 0;
    // Buffers the first keptChannels channels (negative: all of them); the
    // others are decoded with them but never kept.
    virtual bool Initialize(int32_t blockSize, int keptChannels) = 0;
    // false: a worker still owns the decoder and deletes it; the owner must
    // neither use nor delete it again.
    virtual bool Close() = 0;
    virtual void Flush() = 0;
    virtual void Stop() = 0;
    // Fills one block of the channel into output.
    virtual void GetBuffer(int channel, float* output) = 0;
    virtual int GetChannels() = 0;
    virtual int GetSampleRate() = 0;
    virtual int GetDuration() = 0;  // ms; -1 when the length is not known
    // Appends key, value pairs.
    virtual void GetMetaData(std::vector<std::wstring>& list) = 0;
    virtual bool IsStopped() = 0;
    virtual bool IsCreated() = 0;
    virtual bool IsDataAvailable() { return true; }
    // After a block was taken: -1 while the source's data goes on (a looping
    // or live source never ends), else how many frames of that block held
    // data before the end (0 for every block after the one it ended in).
    virtual int EndInLastBlock() { return -1; }
    // Returns the position set, in ms of engine play time.
    virtual int32_t Seek(int32_t milliseconds, bool relative) = 0;
};
