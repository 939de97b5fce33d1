#include "InputGraph.h"

#include "EngineEntryPoints.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <thread>

namespace {

constexpr int kLoadFile = 9;
constexpr int kRuntimeError = 13;
constexpr int kSourceFullName = 101;
constexpr int kSaveOutputMode = 600;
constexpr float kFileOnly = 2.0f;
constexpr long kWavHeaderBytes = 4096;

std::mutex gCallbacksMutex;
std::vector<std::pair<int, int>> gCallbacks;

void RecordCallback(int id, int index, void*)
{
    std::lock_guard<std::mutex> lock(gCallbacksMutex);
    gCallbacks.emplace_back(id, index);
}

// The output module's PortAudio pulls in libjack, whose static constructors
// allocate what nothing frees; unloaded with the output module at disconnect,
// those blocks would count as leaks. Kept resident, they stay reachable.
void KeepJackResident()
{
    static void* const jack = dlopen("libjack.so.0", RTLD_LAZY | RTLD_NODELETE);
    (void)jack;
}

std::string Built(const std::string& relative)
{
    return EngineFolders::ExecutableFolder() + "/" + relative;
}

}  // namespace

InputGraph::InputGraph(bool withAddOns, const std::string& appFolder) : mApp(mFolders.Root() + "/" + appFolder)
{
    KeepJackResident();
    {
        std::lock_guard<std::mutex> lock(gCallbacksMutex);
        gCallbacks.clear();
    }
    std::filesystem::create_directories(mApp + "/Modules");
    CopyModule(Built("Modules/libPennat.so"));
    CopyModule(Built("Modules/libHesper.so"));
    for (const char* library : {"libOrvane.so", "libTrundel.so", "libReverb.so", "libEQ.so"})
        CopyModule(Built(std::string("standins/") + library));
    if (withAddOns) {
        CopyAddOn("libbassflac.so");
        CopyAddOn("libbass_aac.so");
    }
    std::filesystem::create_directories(mFolders.Root() + "/media");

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
    // The configuration's placeholders for the three slots arrive last.
    const bool settled = WaitFor([&] { return ItemCount(kSourceFullName) == 3 && Text(kSourceFullName, 2) == L"temp"; });
    EXPECT_TRUE(settled) << "the source slots did not settle";
    mReady = settled && Editor().SetParameterValueAndWait(kSaveOutputMode, kFileOnly, 0, false) == 0;
    Watch(kLoadFile);
}

InputGraph::~InputGraph()
{
    if (mEngine != nullptr)
        Transport().Stop(false);
    DisconnectFromAudioEngine();
}

std::wstring InputGraph::LastError()
{
    const wchar_t* text = mEngine != nullptr ? mEngine->GetLastError() : nullptr;
    return text != nullptr ? text : L"";
}

std::string InputGraph::Media(const std::string& name) const
{
    return mFolders.Root() + "/media/" + name;
}

void InputGraph::CopyAddOn(const std::string& fileName) const
{
    std::filesystem::copy_file(Built(fileName), mApp + "/" + fileName,
                               std::filesystem::copy_options::overwrite_existing);
}

void InputGraph::CopyModule(const std::string& from) const
{
    std::filesystem::copy_file(from, mApp + "/Modules/" + std::filesystem::path(from).filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
}

int InputGraph::Load(int index, const std::string& path)
{
    return LoadName(index, Wide(path));
}

int InputGraph::LoadName(int index, const std::wstring& name)
{
    return Editor().SetParameterStringAndWait(kSourceFullName, name.c_str(), index, false);
}

int InputGraph::Set(int id, float value, int item)
{
    return Editor().SetParameterValueAndWait(id, value, item, true);
}

float InputGraph::Value(int id, int item)
{
    float value = 0.0f;
    Editor().GetParameterValue(id, value, item);
    return value;
}

std::wstring InputGraph::Text(int id, int item)
{
    const wchar_t* text = nullptr;
    Editor().GetParameterString(id, text, item);
    return text != nullptr ? text : L"";
}

std::vector<std::wstring> InputGraph::Texts(int id, int item)
{
    const std::vector<std::wstring>* texts = nullptr;
    Editor().GetParameterStringVector(id, texts, item);
    return texts != nullptr ? *texts : std::vector<std::wstring>();
}

int InputGraph::ItemCount(int id)
{
    IInfoIterator<IParameterInfo*>* listed = Editor().GetParameters(-1);
    for (listed->First(); !listed->IsDone(); listed->Next())
        if (listed->GetCurrent()->GetParameterID() == id)
            return listed->GetCurrent()->GetParameterItemCount();
    return -1;
}

bool InputGraph::Play()
{
    Transport().Play(false);
    return Transport().IsPlaying();
}

float InputGraph::WaitForRuntimeError()
{
    WaitFor([&] { return Value(kRuntimeError) != 0.0f; });
    return Value(kRuntimeError);
}

bool InputGraph::WaitForPlayTime(int milliseconds)
{
    return WaitFor([&] { return Stream().GetCurrentPlayTime() >= milliseconds; });
}

bool InputGraph::WaitForOutputFrames(long frames)
{
    const std::string path = mFolders.Temp() + "/output.wav";
    return WaitFor([&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        return !error && static_cast<long>(size) >= kWavHeaderBytes + frames * 2 * static_cast<long>(sizeof(float));
    });
}

bool InputGraph::WaitForSongEnd(int times)
{
    return WaitFor([&] { return CallbacksFor(kLoadFile, 0) >= times; });
}

StereoSignal InputGraph::ReadOutput() const
{
    StereoSignal out;
    SF_INFO info{};
    SNDFILE* file = sf_open((mFolders.Temp() + "/output.wav").c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "no output file: " << sf_strerror(nullptr);
        return out;
    }
    EXPECT_EQ(2, info.channels);
    std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    out.sampleRate = info.samplerate;
    for (sf_count_t n = 0; n < read; ++n) {
        out.left.push_back(interleaved[static_cast<size_t>(n * info.channels)]);
        out.right.push_back(interleaved[static_cast<size_t>(n * info.channels + 1)]);
    }
    return out;
}

void InputGraph::Watch(int id)
{
    Editor().RegisterParameterCallback(id, RecordCallback, nullptr);
}

int InputGraph::CallbacksFor(int id, int item)
{
    std::lock_guard<std::mutex> lock(gCallbacksMutex);
    int count = 0;
    for (const auto& [seenId, seenItem] : gCallbacks)
        count += seenId == id && seenItem == item;
    return count;
}

bool InputGraph::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
