/*
 * Runs the real engine for a test: fills a folder tree with module libraries, connects, builds the
 * graph, plays into a file and reads that file back as two channels. The constructor reports
 * problems as test failures and leaves the session not ready, so callers check Ready before using
 * the engine. Render ties the rest together: Play removes the old file, WaitForFrames watches the
 * new one grow, Stop ends the run and ReadOutput loads the result. Progress is judged by file size
 * alone.
 */
#include "GraphSession.h"

#include "EngineEntryPoints.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <thread>

namespace {

constexpr int kSaveOutputMode = 600;
constexpr float kFileOnly = 2.0f;
// More than the WAV header of a float file takes.
constexpr long kHeaderBound = 1024;
// Holds for two float channels: a file of 33792 bytes counts as (33792 - 1024) / 8 = 4096 frames.
constexpr long kBytesPerFrame = 2 * sizeof(float);

// The output module's PortAudio pulls in libjack, whose static constructors
// allocate what nothing frees; unloaded with the output module at disconnect,
// those blocks would count as leaks under LeakSanitizer. Kept resident, they
// stay reachable.
void KeepJackResident()
{
    // The static makes the load happen once per process, and the handle is not closed. If the
    // library is absent, dlopen returns null and the session goes on.
    static void* const jack = dlopen("libjack.so.0", RTLD_LAZY | RTLD_NODELETE);
    (void)jack;
}

std::string BuiltModule(const std::string& library)
{
    return EngineFolders::ExecutableFolder() + "/Modules/" + library;
}

}  // namespace

GraphSession::GraphSession(const std::vector<std::string>& ourModules,
                           const std::vector<std::pair<std::string, std::string>>& replacements)
{
    KeepJackResident();
    const std::vector<std::string> graphLibraries = {"libPennat.so", "libOrvane.so", "libTrundel.so", "libReverb.so",
                                                     "libEQ.so"};
    for (const std::string& library : graphLibraries) {
        const bool ours = std::find(ourModules.begin(), ourModules.end(), library) != ourModules.end();
        const auto replacement = std::find_if(replacements.begin(), replacements.end(),
                                              [&](const auto& entry) { return entry.first == library; });
        if (replacement != replacements.end())
            mFolders.CopyModule(replacement->second, library);
        else if (ours)
            mFolders.CopyModule(BuiltModule(library));
        else
            mFolders.CopyModule(EngineFolders::ExecutableFolder() + "/standins/" + library);
    }
    mFolders.CopyModule(BuiltModule("libHesper.so"));

    const EnginePaths paths = mFolders.Paths();
    // ASSERT macros cannot be used in a constructor, so failures are added by hand and the early
    // return leaves mReady false.
    if (ConnectToAudioEngine(&mEngine, &paths) != 0 || mEngine == nullptr) {
        ADD_FAILURE() << "the engine did not connect";
        return;
    }
    const int loaded = LoadConfiguration();
    if (loaded != 0) {
        ADD_FAILURE() << "the graph was not built (" << loaded << "): " << Narrow(mEngine->GetLastError());
        return;
    }
    mReady = Editor().SetParameterValueAndWait(kSaveOutputMode, kFileOnly, 0, false) == 0;
    EXPECT_TRUE(mReady) << "file-only output refused";
}

GraphSession::~GraphSession()
{
    // Playback stops before the engine is disconnected. mFolders is destroyed after this body, so
    // the folder tree outlasts the connection.
    if (mEngine != nullptr)
        Stop();
    DisconnectFromAudioEngine();
}

float GraphSession::Value(int id, int item)
{
    // Stays 0 if the editor writes nothing, so a failed read looks like a real value of 0.
    float value = 0.0f;
    Editor().GetParameterValue(id, value, item);
    return value;
}

bool GraphSession::Play(int sampleRate, int blockLength)
{
    // The frame count comes from the file: the last play's must not answer.
    std::error_code ignored;
    // The error_code overload does not throw, and a missing file on the first play is no error.
    std::filesystem::remove(OutputPath(), ignored);
    if (sampleRate > 0)
        Stream().SetSampleRate(sampleRate);
    Stream().SetAudioBufferSize(blockLength);
    Transport().Play(false);
    return Transport().IsPlaying();
}

long GraphSession::FramesSaved() const
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(OutputPath(), error);
    // Subtracting more than the real header takes makes the count err low, so waiting for N frames
    // never ends before N are in the file.
    if (error || static_cast<long>(bytes) < kHeaderBound)
        return 0;
    return (static_cast<long>(bytes) - kHeaderBound) / kBytesPerFrame;
}

// The clock of the output module stands still without a song length, so
// the file is what tells how far the graph has rendered.
bool GraphSession::WaitForFrames(long frames)
{
    // A transport that stops early ends the wait at once instead of using up the timeout; the
    // second check turns that case into false.
    return WaitFor([&] { return Transport().IsStopped() || FramesSaved() >= frames; }) && !Transport().IsStopped();
}

StereoSignal GraphSession::Render(long frames, int sampleRate, int blockLength)
{
    if (!Play(sampleRate, blockLength)) {
        ADD_FAILURE() << "the transport did not start: " << Narrow(LastError());
        return {};
    }
    // EXPECT lets a timed-out run still reach Stop and return the frames that were written.
    EXPECT_TRUE(WaitForFrames(frames)) << Narrow(LastError());
    Stop();
    StereoSignal out = ReadOutput(frames);
    EXPECT_GE(static_cast<long>(out.left.size()), frames);
    return out;
}

StereoSignal GraphSession::ReadOutput(long maxFrames) const
{
    StereoSignal out;
    // libsndfile expects the format field to be zero when a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(OutputPath().c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // With no handle to ask, a null argument makes libsndfile report the error of the failed
        // open.
        ADD_FAILURE() << "no output file: " << sf_strerror(nullptr);
        return out;
    }
    EXPECT_EQ(2, info.channels);
    const sf_count_t frames = maxFrames < 0 ? info.frames : std::min<sf_count_t>(info.frames, maxFrames);
    std::vector<float> interleaved(static_cast<size_t>(frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, interleaved.data(), frames);
    sf_close(file);
    out.sampleRate = info.samplerate;
    // Runs to the count actually read, which may be smaller than requested, so unread zeros do not
    // pass for samples.
    for (sf_count_t n = 0; n < read; ++n) {
        out.left.push_back(interleaved[static_cast<size_t>(n * info.channels)]);
        out.right.push_back(interleaved[static_cast<size_t>(n * info.channels + 1)]);
    }
    return out;
}

bool GraphSession::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero timeout.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
