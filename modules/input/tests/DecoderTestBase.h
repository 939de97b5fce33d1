#pragma once

#include "CAudioSource.h"
#include "EngineFolders.h"
#include "IAudioEngine.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A connected engine without modules (for the KDX_ functions, the play clock
// and the last error) and BASS with the FLAC add-on, for sources used alone.
class DecoderTestBase : public ::testing::Test {
protected:
    static constexpr int kModuleId = 1;

    void SetUp() override;
    void TearDown() override;

    // A source for the file, created; a failed creation fails the test.
    std::unique_ptr<CAudioSource> Open(const std::string& path, int blockSize);
    // The next block of every channel of the source.
    std::vector<std::vector<float>> NextBlock(CAudioSource& source, int blockSize);
    // Frames [from, to) of one channel of an interleaved signal, zeros past its end.
    static std::vector<float> Expected(const std::vector<float>& interleaved, int channels, int channel, long from,
                                       long to);

    // Leaves a mark as the last error, so that a test can tell whether
    // anything was reported after it.
    void MarkLastError();
    bool NothingReportedSinceMark();
    std::wstring LastError();

    IAudioStream& Stream();
    std::wstring Wide(const std::string& path) const;

    EngineFolders folders;
    sonvia::input::test::ScratchFolder media;
    IAudioEngine* engine = nullptr;
};
