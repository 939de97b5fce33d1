#include "ConfiguredGraph.h"

#include "IParameterEditor.h"
#include "ITransportControls.h"
#include "CompiledGraph.h"

#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace {

constexpr int kOutputDeviceParameter = 603;
constexpr int kInputReloadParameter = 110;

std::string TestLibrary(const std::string& name)
{
    return EngineFolders::ExecutableFolder() + "/roomtest/" + name;
}

}  // namespace

ConfiguredGraph::ConfiguredGraph(Downstream downstream)
{
    GraphLibraries libraries({"libOrvane.so", "libTrundel.so"}, {{"libPennat.so", TestLibrary("libPennat.so")}});
    if (downstream == Downstream::StandIns)
        libraries.replacements.emplace_back("libHesper.so", TestLibrary("libHesper.so"));
    else
        libraries.real.insert(libraries.real.end(), {"libReverb.so", "libEQ.so"});
    LayOutGraphLibraries(folders.Modules(), libraries);
    const EnginePaths paths = folders.Paths();
    // On failure the constructor stops here: editor, transport and all probe pointers stay null,
    // and the destructor does not disconnect.
    connectResult = ConnectToAudioEngine(&engine, &paths);
    if (connectResult != 0)
        return;
    editor = engine->GetParameterEditor();
    transport = engine->GetTransportControls();
    loadResult = LoadConfiguration();

    // Looked up only after the configuration is loaded, because Probe finds nothing in a library
    // that is not in the process yet.
    configureSource = reinterpret_cast<StepSourceConfigureFunction>(Probe("libPennat.so", "StepSource_Configure"));
    permitSource = reinterpret_cast<StepSourcePermitFunction>(Probe("libPennat.so", "StepSource_Permit"));
    openSource = reinterpret_cast<StepSourceOpenFunction>(Probe("libPennat.so", "StepSource_Open"));
    sourceSentinel = reinterpret_cast<StepSourceSentinelFunction>(Probe("libPennat.so", "StepSource_Sentinel"));
    sinkBlocks = reinterpret_cast<CaptureSinkBlocksFunction>(Probe("libHesper.so", "CaptureSink_Blocks"));
    sinkInitialized = reinterpret_cast<CaptureSinkInitializedFunction>(Probe("libHesper.so", "CaptureSink_Initialized"));
    sinkCopy = reinterpret_cast<CaptureSinkCopyFunction>(Probe("libHesper.so", "CaptureSink_Copy"));
    sinkSentinel = reinterpret_cast<CaptureSinkSentinelFunction>(Probe("libHesper.so", "CaptureSink_Sentinel"));
    // The configured items reach the modules as queued changes.
    Settle();
}

ConfiguredGraph::~ConfiguredGraph()
{
    if (connectResult == 0) {
        // Opens the gate before disconnecting, so that no render thread is left waiting for a
        // permit.
        Stop();
        DisconnectFromAudioEngine();
    }
}

void* ConfiguredGraph::Probe(const char* library, const char* symbol) const
{
    const std::string path = folders.Modules() + "/" + library;
    // RTLD_NOLOAD gives a handle only when this very library is already loaded. The probe
    // therefore reaches the engine's own copy and its state, and never loads a second one.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    void* address = dlsym(handle, symbol);
    // The engine keeps the library loaded while its module exists.
    dlclose(handle);
    return address;
}

bool ConfiguredGraph::WaitFor(const std::function<bool()>& condition)
{
    // The steady clock keeps the limit right when the system time is changed. The condition is
    // tested before the deadline, so one that already holds succeeds without sleeping.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

float ConfiguredGraph::Value(int id, int index)
{
    float value = 0.0f;
    editor->GetParameterValue(id, value, index);
    return value;
}

std::vector<float> ConfiguredGraph::Values(int id, int index)
{
    const std::vector<float>* values = nullptr;
    editor->GetParameterValueVector(id, values, index);
    return values != nullptr ? *values : std::vector<float>();
}

int ConfiguredGraph::Items(int id)
{
    IInfoIterator<IParameterInfo*>* parameters = editor->GetParameters(-1);
    for (parameters->First(); !parameters->IsDone(); parameters->Next()) {
        if (parameters->GetCurrent()->GetParameterID() == id)
            return parameters->GetCurrent()->GetParameterItemCount();
    }
    // No parameter has this id; a parameter without items would give its own count instead.
    return -1;
}

int ConfiguredGraph::SetAndWait(int id, float value, int index)
{
    return editor->SetParameterValueAndWait(id, value, index, true);
}

int ConfiguredGraph::SetVectorAndWait(int id, const std::vector<float>& values, int index)
{
    return editor->SetParameterValueVectorAndWait(id, values, index);
}

void ConfiguredGraph::Set(int id, float value, int index)
{
    editor->SetParameterValue(id, value, index, true);
}

bool ConfiguredGraph::Settle()
{
    // A new value for each call, starting at 1, so a value left from an earlier call cannot end
    // the wait too soon.
    const float expected = ++sentinel;
    // The sink's probe is preferred, since it can be read during playback. Without it the value
    // goes through the source, whose module lock is held while it waits at the gate.
    if (sinkSentinel != nullptr) {
        Set(kOutputDeviceParameter, expected);
        return WaitFor([&] { return sinkSentinel() == expected; });
    }
    if (sourceSentinel == nullptr)
        return false;
    Set(kInputReloadParameter, expected);
    return WaitFor([&] { return sourceSentinel() == expected; });
}

std::wstring ConfiguredGraph::LastError()
{
    const wchar_t* text = engine->GetLastError();
    return text != nullptr ? text : L"";
}

void ConfiguredGraph::Source(int channels, int clickChannel, long clickFrame, long clickPeriod)
{
    source = {channels, clickChannel, clickFrame, clickPeriod};
}

bool ConfiguredGraph::Play()
{
    // Closes the gate again after a stop opened it.
    configureSource(source.channels, source.clickChannel, source.clickFrame, source.clickPeriod);
    // Read before playback starts, so that the wait below sees this start and not an earlier one.
    const int before = sinkInitialized();
    blocksRendered = 0;
    transport->Play(false);
    return transport->GetState() == 1 && WaitFor([&] { return sinkInitialized() > before; });
}

bool ConfiguredGraph::Render(int blocks)
{
    // The sink counts from the start of rendering, so the target is a running total: Render(2)
    // followed by Render(3) waits for 2 blocks and then for 5.
    blocksRendered += blocks;
    permitSource(blocks);
    const long expected = blocksRendered;
    return WaitFor([&] { return sinkBlocks() >= expected; }) && Settle();
}

bool ConfiguredGraph::PlayFreely()
{
    configureSource(source.channels, source.clickChannel, source.clickFrame, source.clickPeriod);
    // Has to follow the configure call, which closes the gate.
    openSource();
    transport->Play(false);
    return transport->GetState() == 1;
}

void ConfiguredGraph::Stop()
{
    // Opened before the transport stops, or a render thread waiting for a permit would hold up the
    // stop. The pointer is null when the source was not found.
    if (openSource != nullptr)
        openSource();
    transport->Stop(false);
}

std::vector<float> ConfiguredGraph::Output(int channel)
{
    // Room for 32768 frames per block and one block more, so the buffer is not empty even before
    // the first block: 3 blocks give 131072 floats. The resize then cuts it to the count the sink
    // copied.
    std::vector<float> samples(static_cast<size_t>(sinkBlocks() + 1) * 32768);
    samples.resize(static_cast<size_t>(sinkCopy(channel, samples.data(), static_cast<long>(samples.size()))));
    return samples;
}
