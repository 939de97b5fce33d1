/*
 * Measures the time and memory needed to load a long motion recording from a zip package into the
 * engine and to save it back. WritePackage makes a package with a single rotation or translation
 * entry, and LoadPackage and SavePackage then move it between file and engine through the motion
 * handler. A Session ties the parts together: the handler reaches the engine through the globally
 * registered ServiceMotion, so a Session must be alive whenever the handler runs. RunMotionBench
 * measures each load and each save in a child process of its own and reports medians, also as
 * multiples of the raw sample size.
 */
#include "MotionBench.h"

#include "BenchEngineHost.h"
#include "JobInChild.h"
#include "Statistics.h"

#include "EngineMotion.h"
#include "MotionStreamHandler.h"
#include "ZipContainer.h"
#include "engine/Engine.h"

#include "SonviaAPI.h"

#include <wx/stream.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sonvia::Services::Engine;

constexpr double Megabyte = 1024.0 * 1024.0;

// The engine service as the motion handler uses it in the program.
class ServiceMotion : public Sonvia::IO::IEngineMotion {
public:
    explicit ServiceMotion(Engine& engine) : mEngine(engine) {}
    int GetSourceCount() override { return mEngine.GetSourceCount(); }
    int GetSourceChannelCount(int source) override { return mEngine.GetSourceChannelCount(source); }
    void GetListenerRotationData(const float** data, int* count) override
    {
        mEngine.GetListenerRotationData(data, count);
    }
    void LoadListenerRotationData(const float* data, int count) override
    {
        mEngine.LoadListenerRotationData(data, count);
    }
    void GetListenerTranslationData(const float** x, const float** y, int* count) override
    {
        mEngine.GetListenerTranslationData(x, y, count);
    }
    void LoadListenerTranslationData(const float* x, const float* y, int count) override
    {
        mEngine.LoadListenerTranslationData(x, y, count);
    }
    void GetSourceTranslationData(int source, int channel, const float** x, const float** y, int* count) override
    {
        mEngine.GetSourceTranslationData(source, channel, x, y, count);
    }
    void LoadSourceTranslationData(int source, int channel, const float* x, const float* y, int count) override
    {
        mEngine.LoadSourceTranslationData(source, channel, x, y, count);
    }
    int GetRoomEnvironment() override { return mEngine.GetRoomEnvironment(); }
    int GetRoomIntensity() override { return mEngine.GetRoomIntensity(); }

private:
    Engine& mEngine;
};

// The engine service connected on the Null device, with the motion handler
// over it.
struct Session {
    explicit Session(const BenchContext& context)
        : host(context.folders), engine(WideText(context.folders.App()), host), motion(engine)
    {
        engine.Initialize();
        engine.SetOutputDevice(L"Null");
        Sonvia::IO::SetEngineMotion(&motion);
    }
    // Withdraws the global pointer first: this body runs before the members are destroyed, so
    // nothing can reach motion through the pointer once it is gone.
    ~Session() { Sonvia::IO::SetEngineMotion(nullptr); }
    // A copied motion would still refer to the engine of the first session, and the copy's
    // destructor would clear the global pointer while the first session still needs it.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The order of these members matters. The engine is built with the host and motion keeps a
    // reference to the engine, so each comes after what it uses and is destroyed before it.
    BenchEngineHost host;
    Engine engine;
    ServiceMotion motion;
    Sonvia::IO::MotionStreamHandler handler;
};

struct Kind {
    const char* name;
    // The entry's name inside the package's motion folder.
    const wchar_t* entry;
    // Floats per sample: 1 for the rotation, 2 for the translation's x and y. The value 1 also
    // serves as the test for rotation in WritePackage and HeldSamples.
    int perSample;
};

const Kind Kinds[] = {
    {"rotation", L"listrotate.htbin", 1},
    {"translation", L"listtrans.xybin", 2},
};

// A package of the one motion entry: N, then the values (little-endian), a
// slow turn or a slow walk sampled once per block.
void WritePackage(const std::string& path, const Kind& kind, int samples)
{
    std::string bytes;
    // Four bytes for the count and four for each float: 1000000 translation samples take 4 +
    // 1000000 * 4 * 2 = 8000004 bytes.
    bytes.reserve(4 + static_cast<std::size_t>(samples) * 4 * static_cast<std::size_t>(kind.perSample));
    // Appends the lowest byte first, whatever the byte order of the machine: 1000000 is 0x000F4240
    // and is written as 40 42 0F 00.
    const auto put = [&bytes](std::uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((word >> shift) & 0xff);
    };
    // The count is that of samples, not of floats, so a translation entry holds twice as many
    // values as it says here.
    put(static_cast<std::uint32_t>(samples));
    // The values are not interleaved: a translation has all its x values first and then all its y
    // values.
    for (int part = 0; part < kind.perSample; ++part) {
        for (int i = 0; i < samples; ++i) {
            // The rotation grows by 0.25 per sample and wraps to 0 after 1440 samples. The
            // translation swings between 0.1 and 0.9, with y one radian ahead of x because part is
            // added to the phase.
            const float value = kind.perSample == 1 ? static_cast<float>(std::fmod(i * 0.25, 360.0))
                                                    : static_cast<float>(0.5 + 0.4 * std::sin(i * 0.001 + part));
            std::uint32_t bits;
            // Copies the float's bit pattern unchanged; a cast to an integer would convert the
            // value and lose its fraction.
            std::memcpy(&bits, &value, sizeof bits);
            put(bits);
        }
    }
    Sonvia::IO::ZipContainer container;
    container.Create(WideText(path));
    container.PutNextEntry(std::wstring(L"motion/") + kind.entry)->Write(bytes.data(), bytes.size());
    container.Save();
}

// The package's motion entries read into the engine, as a load of the
// Echoverse reads them.
void LoadPackage(Session& session, const std::string& path)
{
    Sonvia::IO::ZipContainer container;
    container.Open(WideText(path));
    // An empty name marks the end of the package. The container itself is handed to the handler,
    // which reads the entry the loop has just stepped to, so Read must come before the next
    // GetNextEntry.
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
        // The handler gets the name without the seven characters of the folder, for example
        // listrotate.htbin.
        if (name.compare(0, 7, L"motion/") == 0)
            session.handler.Read(name.substr(7), container);
    }
}

// The engine's sample count (its size query makes no copy).
int HeldSamples(const Kind& kind)
{
    int count = 0;
    if (kind.perSample == 1)
        SNV_GetListenerRotationDataSize(&count);
    else
        SNV_GetListenerTranslationDataSize(&count);
    return count;
}

// The motion handler's entries written from the engine into a package, as a save writes them.
void SavePackage(Session& session, const std::string& path)
{
    Sonvia::IO::ZipContainer container;
    container.Create(WideText(path));
    // The same folder name that LoadPackage looks for.
    container.SetEntryFolder(L"motion");
    session.handler.Write(container);
    container.Save();
}

}  // namespace

void RunMotionBench(const BenchContext& context)
{
    const std::string root = context.folders.Temp() + "/motion";
    // Clears what an interrupted run may have left, so that each run starts with an empty folder.
    fs::remove_all(root);
    fs::create_directories(root);
    const int runs = context.options.Runs(3, 1);
    const std::vector<int> counts =
        context.options.shortRun ? std::vector<int>{1000000} : std::vector<int>{1000000, SNV_MAX_MOTION_SAMPLES};

    for (const Kind& kind : Kinds) {
        for (const int samples : counts) {
            const std::string package = root + "/motion.sns";
            const std::string saved = root + "/saved.sns";
            // Written once per case, outside the measured jobs. Every run of the case reads this
            // same file, and the next case overwrites it.
            WritePackage(package, kind, samples);
            // The size of the bare floats, without the count in front: 1000000 rotation samples
            // are 4000000 bytes or about 3.8 MB, and as a translation twice that.
            const double sampleMb =
                static_cast<double>(samples) * 4.0 * static_cast<double>(kind.perSample) / Megabyte;
            const auto connect = [&context] { return std::make_unique<Session>(context); };

            std::vector<double> loadSeconds, loadPeak, held, saveSeconds, savePeak;
            for (int run = 0; run < runs; ++run) {
                // The job answers false when the engine ends up with a different number of samples
                // than was written.
                const JobMeasure load = MeasureJobInChild("motion load", connect, [&](std::unique_ptr<Session>& session) {
                    LoadPackage(*session, package);
                    return HeldSamples(kind) == samples;
                });
                const JobMeasure save = MeasureJobInChild(
                    "motion save",
                    [&] {
                        // The load belongs to the preparation here, so its time and memory stay
                        // out of the save's figures. A motion that loaded only in part would make
                        // the save look cheaper than it is, hence the exception.
                        std::unique_ptr<Session> session = connect();
                        LoadPackage(*session, package);
                        if (HeldSamples(kind) != samples)
                            throw std::runtime_error("the motion did not load whole");
                        return session;
                    },
                    [&](std::unique_ptr<Session>& session) {
                        SavePackage(*session, saved);
                        return true;
                    });
                loadSeconds.push_back(load.seconds);
                loadPeak.push_back(load.peakMb);
                held.push_back(load.endMb);
                saveSeconds.push_back(save.seconds);
                savePeak.push_back(save.peakMb);
            }
            // The per_samples figures divide by the bare sample size, so a load_peak_per_samples
            // of 2.00 means that the load needed twice the memory of the samples themselves.
            ReportRow row;
            row.Text("kind", kind.name)
                .Integer("samples", samples)
                .Number("samples_mb", sampleMb, 1)
                .Number("load_s", Median(loadSeconds), 3)
                .Number("load_peak_mb", Median(loadPeak), 1)
                .Number("load_peak_per_samples", Median(loadPeak) / sampleMb, 2)
                .Number("held_mb", Median(held), 1)
                .Number("held_per_samples", Median(held) / sampleMb, 2)
                .Number("save_s", Median(saveSeconds), 3)
                .Number("save_peak_mb", Median(savePeak), 1)
                .Number("save_peak_per_samples", Median(savePeak) / sampleMb, 2);
            context.report.Add("motion", row);
        }
    }
    fs::remove_all(root);
    context.report.Note(
        "motion",
        "one motion entry of a package (the listener's rotation, or its translation: x and y per sample) read by the "
        "motion handler into the engine service on the Null device, and the handler's entries saved from the engine "
        "into a new package, each in a child process with the engine connected before the measure. Peaks and held "
        "are resident sizes above the size before the job; held is what remains when the load has returned (the "
        "engine's recording). The load's peak holds the handler's samples read from the entry and the engine's own "
        "copy; the save's the engine's block handed out beside its recording, and the package built in memory");
}
