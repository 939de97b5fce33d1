#include "CompiledGraph.h"

#include "EngineEntryPoints.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kSaveOutputMode = 600;
constexpr float kFileOnly = 2.0f;
// More than the WAV header of a float file takes.
constexpr long kHeaderBound = 1024;
// Two channels of 4-byte floats, so 8 bytes a frame.
constexpr long kBytesPerFrame = 2 * sizeof(float);

// Names given in GraphLibraries take effect only if they appear here. A library added to this list
// needs a file under standins/ unless it is requested as real or replaced.
const char* const kGraphLibraries[] = {"libPennat.so", "libOrvane.so", "libTrundel.so",
                                       "libReverb.so", "libEQ.so",     "libHesper.so"};

// The output module's PortAudio pulls in libjack, whose static constructors
// allocate what nothing frees; unloaded with the output module at disconnect,
// those blocks would count as leaks under LeakSanitizer. Kept resident, they
// stay reachable.
void KeepJackResident()
{
    // The function-local static makes this load happen once per process. A system without the
    // library yields a null handle, which is ignored.
    static void* const jack = dlopen("libjack.so.0", RTLD_LAZY | RTLD_NODELETE);
    (void)jack;
}

std::string Built(const std::string& relative)
{
    return EngineFolders::ExecutableFolder() + "/" + relative;
}

void Copy(const std::string& from, const std::string& to)
{
    // This overload throws on failure, so a library that was not built stops the setup here
    // instead of showing up later as a missing module.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

}  // namespace

StereoSignal ReadStereoWav(const std::string& path, long maxFrames)
{
    StereoSignal out;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // With no file handle to ask, a null argument makes sf_strerror report the error of the
        // failed open.
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return out;
    }
    if (info.channels != 2) {
        ADD_FAILURE() << path << " has " << info.channels << " channels";
        sf_close(file);
        return out;
    }
    // A file of 1000 frames gives 400 when 400 are asked for, and 1000 when 4000 or a negative
    // number is.
    const sf_count_t frames = maxFrames < 0 ? info.frames : std::min<sf_count_t>(info.frames, maxFrames);
    std::vector<float> interleaved(static_cast<size_t>(frames) * 2);
    const sf_count_t read = sf_readf_float(file, interleaved.data(), frames);
    sf_close(file);
    out.sampleRate = info.samplerate;
    out.left.reserve(static_cast<size_t>(read));
    out.right.reserve(static_cast<size_t>(read));
    // Runs to the count actually read, which can be less than requested. Frame n sits at 2n (left)
    // and 2n + 1 (right).
    for (sf_count_t n = 0; n < read; ++n) {
        out.left.push_back(interleaved[static_cast<size_t>(2 * n)]);
        out.right.push_back(interleaved[static_cast<size_t>(2 * n + 1)]);
    }
    return out;
}

void LayOutGraphLibraries(const std::string& modules, const GraphLibraries& libraries)
{
    fs::create_directories(modules);
    for (const std::string library : kGraphLibraries) {
        const auto replacement = std::find_if(libraries.replacements.begin(), libraries.replacements.end(),
                                              [&](const auto& entry) { return entry.first == library; });
        const bool real = library == "libHesper.so" ||
                          std::find(libraries.real.begin(), libraries.real.end(), library) != libraries.real.end();
        if (replacement != libraries.replacements.end())
            Copy(replacement->second, modules + "/" + library);
        else if (real)
            Copy(Built("Modules/" + library), modules + "/" + library);
        else
            Copy(Built("standins/" + library), modules + "/" + library);
    }
}

// mApp is built from mFolders, so mFolders has to stay declared before it in the class.
CompiledGraph::CompiledGraph(const GraphLibraries& libraries) : mApp(mFolders.Root() + "/" + libraries.appFolder)
{
    KeepJackResident();
    LayOutGraphLibraries(mApp + "/Modules", libraries);
    for (const std::string& addOn : libraries.addOns)
        Copy(Built(addOn), mApp + "/" + addOn);

    EnginePaths paths = mFolders.Paths();
    paths.AppPath = Wide(mApp);
    if (ConnectToAudioEngine(&mEngine, &paths) != 0 || mEngine == nullptr) {
        ADD_FAILURE() << "the engine did not connect";
        return;
    }
    const int built = LoadConfiguration();
    if (built != 0) {
        ADD_FAILURE() << "the graph was not built (" << built << "): " << Narrow(LastError());
        return;
    }
    mReady = Editor().SetParameterValueAndWait(kSaveOutputMode, kFileOnly, 0, false) == 0;
    EXPECT_TRUE(mReady) << "file-only output refused";
}

CompiledGraph::~CompiledGraph()
{
    if (mEngine != nullptr)
        Stop();
    // Called even if connecting failed. Stop comes first when there is an engine, so the graph is
    // not playing at the disconnect.
    DisconnectFromAudioEngine();
}

std::wstring CompiledGraph::LastError()
{
    const wchar_t* text = mEngine != nullptr ? mEngine->GetLastError() : nullptr;
    return text != nullptr ? text : L"";
}

// Gives 0 if the editor leaves the value untouched, so a failed read looks the same as a true
// zero.
float CompiledGraph::Value(int id, int item)
{
    float value = 0.0f;
    Editor().GetParameterValue(id, value, item);
    return value;
}

bool CompiledGraph::Play(int sampleRate, int blockLength)
{
    // The frame count comes from the file: the last play's must not answer.
    std::error_code ignored;
    fs::remove(OutputPath(), ignored);
    // The rate and block length must be set before Play, because modules read the block length
    // when the run is initialised.
    if (sampleRate > 0)
        Stream().SetSampleRate(sampleRate);
    if (blockLength > 0)
        Stream().SetAudioBufferSize(blockLength);
    Transport().Play(false);
    return Transport().IsPlaying();
}

long CompiledGraph::FramesSaved() const
{
    std::error_code error;
    const auto bytes = fs::file_size(OutputPath(), error);
    if (error || static_cast<long>(bytes) < kHeaderBound)
        return 0;
    // Subtracting more than the header takes keeps the count on the low side, by at most 1024 / 8
    // = 128 frames. A file of 263168 bytes gives (263168 - 1024) / 8 = 32768. A missing or still
    // tiny file counts as 0.
    return (static_cast<long>(bytes) - kHeaderBound) / kBytesPerFrame;
}

// Without a song that ends, the file is what tells how far the graph has
// rendered.
bool CompiledGraph::WaitForFrames(long frames)
{
    // A stopped transport ends the wait early instead of using up the timeout, and the second
    // check turns that case into false.
    return WaitFor([&] { return Transport().IsStopped() || FramesSaved() >= frames; }) && !Transport().IsStopped();
}

StereoSignal CompiledGraph::Render(long frames, int sampleRate, int blockLength)
{
    if (!Play(sampleRate, blockLength)) {
        ADD_FAILURE() << "the transport did not start: " << Narrow(LastError());
        return {};
    }
    // EXPECT rather than ASSERT, so that the transport is stopped even when the wait fails.
    EXPECT_TRUE(WaitForFrames(frames)) << Narrow(LastError());
    Stop();
    // Read after Stop, since the file is still being written during play. The read is capped at
    // frames, so a result that passes the check below has exactly that many.
    StereoSignal out = ReadOutput(frames);
    EXPECT_GE(static_cast<long>(out.left.size()), frames);
    return out;
}

bool CompiledGraph::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition is tested before the deadline, so it gets at least one try even with a
        // timeout of zero, and one more after the last sleep.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
