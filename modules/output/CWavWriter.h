#pragma once

#include <cstddef>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

// A stereo WAV file of 32-bit float samples, so what the engine rendered can
// be compared sample for sample. Closed (header completed) by Close or by
// the destructor. Blocks are gathered and written a few hundred kilobytes at
// a time: the kernel spends about half as long per byte as on one write per
// block.
class CWavWriter {
public:
    CWavWriter() = default;
    ~CWavWriter();
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;

    // Creates or replaces the file; false with the reason in `error`. A
    // symbolic link, or anything but a file of our own, under the name is
    // refused, never written through.
    bool Open(const std::string& utf8Path, int sampleRate, std::wstring& error);
    bool IsOpen() const { return mFile != nullptr; }
    // Never allocates; false when not every frame was written (see LastError),
    // which for gathered frames shows at a later Write or at Close.
    bool Write(const float* interleaved, int frames);
    // False when completing the file failed (see LastError).
    bool Close();
    std::wstring LastError() const;

private:
    bool WriteThrough(const float* interleaved, int frames);
    bool Flush();

    SNDFILE* mFile = nullptr;
    std::vector<float> mGathered;  // interleaved frames not yet written
    std::size_t mGatheredFrames = 0;
    int mDescriptor = -1;
    bool mWriteFailed = false;
    std::wstring mLastError;
};
