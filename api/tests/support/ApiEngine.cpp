/*
 * Assembles a module folder for a test, connects an engine to it and gives the test shortcuts for
 * devices, parameter values and recorded changes. The constructor copies libraries before
 * SNV_Connect receives the folder paths, and keeps the result codes for the test to check.
 * Recorded changes come from the copied room library itself, opened a second time by its path.
 * Waiting is done by polling through WaitFor.
 */
#include "ApiEngine.h"

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* const kGraphLibraries[] = {"libPennat.so", "libOrvane.so", "libTrundel.so",
                                       "libReverb.so", "libEQ.so",     "libHesper.so"};

std::string BinFolder()
{
    return EngineFolders::ExecutableFolder();
}

}  // namespace

bool ApiEngine::IsBuilt(const std::string& library)
{
    return fs::exists(BinFolder() + "/Modules/" + library);
}

// With libEQ.so and libHesper.so absent the result is "libEQ.so, libHesper.so"; the separator is
// skipped before the first name.
std::string ApiEngine::Missing(std::initializer_list<const char*> libraries)
{
    std::string missing;
    for (const char* library : libraries) {
        if (!IsBuilt(library))
            missing += std::string(missing.empty() ? "" : ", ") + library;
    }
    return missing;
}

bool ApiEngine::IsRealGraphBuilt()
{
    for (const std::string library : kGraphLibraries) {
        if (!IsBuilt(library))
            return false;
    }
    return true;
}

ApiEngine::ApiEngine(ApiEngineOptions options)
{
    // Real and stand-in modules do not play together (the stand-ins leave
    // the global ports alone, which real modules wait for): a graph that must
    // play is all real, or all stand-ins with the real output module.
    const bool allReal = IsRealGraphBuilt();
    for (const std::string library : kGraphLibraries) {
        const bool useReal = options.playable ? allReal || library == "libHesper.so" : true;
        // Tested first, so the recording double wins even when the real room module is built. Its
        // copied path is kept because TakeRoomDeliveries must open that very file.
        if (options.recordingRoom && library == "libOrvane.so") {
            mRecordingRoomPath = folders.CopyModule(BinFolder() + "/apitest/" + library);
        } else if (useReal && IsBuilt(library)) {
            folders.CopyModule(BinFolder() + "/Modules/" + library);
        } else if (fs::exists(BinFolder() + "/standins/" + library)) {
            folders.CopyModule(BinFolder() + "/standins/" + library);
        }
    }
    const EnginePaths paths = folders.Paths();
    connectResult = SNV_Connect(&paths);
    if (connectResult == 0 && options.initialize)
        initializeResult = SNV_Initialize();
}

ApiEngine::~ApiEngine()
{
    // The folders member is destroyed after this body, so the engine stops and disconnects while
    // its folder tree object still exists.
    SNV_Stop();
    SNV_Disconnect();
}

float ApiEngine::Value(int id, int item) const
{
    float value = 0.0f;
    Editor().GetParameterValue(id, value, item);
    return value;
}

std::vector<std::wstring> ApiEngine::OutputDeviceNames()
{
    int size = -1;
    if (SNV_GetOutputDeviceNamesSize(&size) != 0 || size < 0)
        return {};
    // One character more than the reported size leaves room for a terminator, which the resize
    // below cuts off again.
    std::wstring joined(static_cast<size_t>(size) + 1, L'\0');
    SNV_GetOutputDeviceNames(joined.data());
    joined.resize(static_cast<size_t>(size));
    std::vector<std::wstring> names;
    size_t start = 0;
    for (size_t caret = joined.find(L'^'); caret != std::wstring::npos; caret = joined.find(L'^', start)) {
        names.push_back(joined.substr(start, caret - start));
        start = caret + 1;
    }
    // The last name has no caret after it. "A^B" gives "A" in the loop and "B" here; an empty list
    // still gives one empty name.
    names.push_back(joined.substr(start));
    return names;
}

bool ApiEngine::SelectOutputDevice(const std::wstring& name)
{
    const std::vector<std::wstring> names = OutputDeviceNames();
    for (size_t index = 0; index < names.size(); ++index) {
        // The position in the joined list doubles as the device number, so the names must not be
        // sorted or filtered on the way.
        if (names[index] == name)
            return SNV_SetOutputDevice(static_cast<int>(index)) == 0;
    }
    return false;
}

void ApiEngine::RenderToFile() const
{
    constexpr int kSaveOutputMode = 600;
    Editor().SetParameterValueAndWait(kSaveOutputMode, 2.0f, 0, false);
}

std::vector<RecordedDelivery> ApiEngine::TakeRoomDeliveries() const
{
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so this reaches the
    // engine's instance and its log instead of loading a fresh one. dlclose then gives back just
    // the reference taken here.
    void* handle = dlopen(mRecordingRoomPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return {};
    auto take = reinterpret_cast<TakeDeliveriesFunction>(dlsym(handle, "RecordingRoom_Take"));
    std::vector<RecordedDelivery> taken = take != nullptr ? take() : std::vector<RecordedDelivery>{};
    dlclose(handle);
    return taken;
}

std::vector<RecordedDelivery> ApiEngine::DrainRoomDeliveries() const
{
    // A forced change of "EarPos" queued behind everything else marks the end.
    constexpr int kEarPos = 207;
    // Static, so successive drains use 1001, 1002 and so on, and a marker left over from an
    // earlier drain is not taken for the current one.
    static float marker = 1000.0f;
    marker += 1.0f;
    Editor().SetParameterValue(kEarPos, marker, 0, true);
    std::vector<RecordedDelivery> heard;
    WaitFor([&] {
        // One poll may bring only part of the queue, so entries pile up in heard across polls. The
        // marker is not returned, nor is whatever follows it in the same batch.
        for (const RecordedDelivery& delivery : TakeRoomDeliveries()) {
            if (delivery.id == kEarPos && delivery.value == marker)
                return true;
            heard.push_back(delivery);
        }
        return false;
    });
    return heard;
}

bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the clock, so it runs at least once and returns without
    // sleeping if it already holds.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
