/*
 * Drives the engine through random sessions and checks that nothing fails, hangs or stays behind.
 * RunSoak takes thread and file counts, calls Soak::Cycle for each cycle, and compares the counts
 * afterwards. Each cycle names its current step to the Watchdog, whose own thread aborts the
 * process when the name has not been renewed in time. An exception ends only its own cycle; the
 * run goes on and the failure is counted for the exit code.
 */
#include "SoakRun.h"

#include "BenchMedia.h"
#include "CpuTime.h"
#include "EngineSession.h"

#include "KovaErrors.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace {

// Each Step restarts this time, so it limits one step and not a whole cycle. The watchdog looks
// about once a second, so a hang is noticed shortly after 60 s.
constexpr double kHangSeconds = 60.0;

// Ends the process when no step finishes for kHangSeconds.
class Watchdog {
public:
    explicit Watchdog(std::FILE* display)
        : mDisplay(display), mThread([this] { Watch(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Set under the lock that Watch holds while it tests the flag. The join needs the lock
            // released first, hence the inner block.
            mStop = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    void Step(int cycle, const char* step)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCycle = cycle;
        // Keeps the pointer, not a copy, and Watch may print it much later. The callers pass
        // string literals, which live as long as the program.
        mStep = step;
        mLast = WallSeconds();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mStop) {
            // Waiting releases the lock, so Step can get in. An early or spurious wake does no
            // harm, as both conditions are tested again.
            mWake.wait_for(lock, std::chrono::seconds(1));
            if (!mStop && WallSeconds() - mLast > kHangSeconds) {
                std::fprintf(mDisplay, "sonvia_bench: soak HANG in cycle %d at \"%s\"\n", mCycle, mStep);
                // abort need not write out buffered text, so the message is flushed first or it
                // could be lost.
                std::fflush(mDisplay);
                std::abort();
            }
        }
    }

    std::FILE* mDisplay;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    int mCycle = 0;
    const char* mStep = "start";
    double mLast = WallSeconds();
    // Must stay the last member: members are initialised in the order of declaration, and the
    // thread reads the mutex, the flag and mLast as soon as it starts.
    std::thread mThread;
};

class Soak {
public:
    Soak(const BenchContext& context, Watchdog& watchdog)
        : mContext(context), mWatchdog(watchdog), mRandom(context.options.soakSeed)
    {
        const std::string media = context.folders.Media();
        const double seconds = 4.0;
        mFiles = {MakeMedia(media, {MediaFormat::Wav, 2, 44100, seconds}), MakeMedia(media, {MediaFormat::Wav, 1, 48000, seconds}),
                  MakeMedia(media, {MediaFormat::Wav, 6, 44100, seconds}), MakeMedia(media, {MediaFormat::Mp3, 2, 44100, seconds}),
                  MakeMedia(media, {MediaFormat::Flac, 2, 48000, seconds})};
    }

    void Cycle(int cycle)
    {
        mCycle = cycle;
        Step("connect");
        // Lives to the end of the cycle, also when an exception cuts it short, so the next cycle
        // begins with a new session.
        EngineSession engine(mContext.folders);
        // About one cycle in four plays on the Null device; the others render to a file.
        const bool paced = Chance(0.25);
        Step("output");
        if (paced)
            engine.UseNullDevice();
        engine.RenderToFile(!paced);
        // The shift gives powers of two from 512 (1 << 9) to 8192 (1 << 13), both included.
        engine.SetBlockFrames(1 << Uniform(9, 13));
        Step("load");
        // The bounds match the five entries of mFiles; a longer or shorter list needs a new upper
        // bound here.
        const std::string& file = mFiles[static_cast<std::size_t>(Uniform(0, 4))];
        SNV_AudioFileChannels channels = engine.Load(file);
        Changes(channels, Uniform(0, 8));
        engine.SetMotion(Chance(0.5), channels);
        Step("play");
        engine.Start();
        ++plays;
        for (int round = Uniform(1, 4); round > 0; --round) {
            Sleep(Uniform(0, 30));
            Step("changes while playing");
            Changes(channels, Uniform(0, 6));
            if (Chance(0.6)) {
                Step("seek");
                SNV_Seek(Uniform(-3000, 3000));
                ++seeks;
            }
            if (Chance(0.15)) {
                Step("pause");
                SNV_Pause();
                Sleep(Uniform(0, 10));
                SNV_Pause();
            }
        }
        Step("stop");
        engine.Stop();
        if (Chance(0.3)) {
            // A stop closes the decoder: the host loads the file again.
            Step("play again");
            engine.Load(file);
            engine.Start();
            ++plays;
            Sleep(Uniform(0, 20));
            engine.Stop();
        }
        // A failure on a render thread stops the engine, which a play that
        // seemed to start does not show: its report is queued before the
        // fence's answer.
        Step("runtime errors");
        engine.Fence();
        // The throw makes this a failed cycle in RunSoak, with the engine's error text in the
        // message.
        if (engine.RuntimeErrors() != 0)
            throw std::runtime_error("a module failed while rendering: " + EngineError());
        // Names the step for the work that follows the last statement: the EngineSession's
        // destructor runs as Cycle returns, and a hang there is reported as "disconnect".
        Step("disconnect");
    }

    long plays = 0;
    long seeks = 0;
    // Counts every attempted change, the refused ones included, so `refused` is never larger.
    long changes = 0;
    long refused = 0;

private:
    void Step(const char* step) { mWatchdog.Step(mCycle, step); }
    // Both ends can be drawn, as with the 0 and 4 of the file choice. `high` must not be below
    // `low`, which the distribution does not allow.
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }
    float Real(float low, float high) { return std::uniform_real_distribution<float>(low, high)(mRandom); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(mRandom); }
    static void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

    // Random settings through the flat API, now and then out of range.
    void Changes(SNV_AudioFileChannels& channels, int count)
    {
        // The lambdas hold `channels` by reference, so the table is built anew for each call. With
        // 2 channels TranslateSource draws source 0 or 1, while the two motion moves draw from -1
        // to 3. The std::max keeps the range valid at 0 channels, where the upper end would be -1.
        const std::function<int()> moves[] = {
            [&] { return SNV_SetMasterVolume(Real(-80.0f, 6.0f)); },
            [&] { return SNV_Mute(Chance(0.5)); },
            [&] { return SNV_SetPrimaryVolume(Real(-60.0f, 3.0f)); },
            [&] { return SNV_SetPrimaryLoop(Chance(0.5)); },
            [&] { return SNV_SetRoomModel(Chance(0.8)); },
            [&] { return SNV_SetRoomIntensity(Uniform(-10, 110)); },
            [&] { return SNV_SetRoomEnvironment(Uniform(-1, 8)); },
            [&] { return SNV_SetBass(Real(-15.0f, 15.0f)); },
            [&] { return SNV_SetTreble(Real(-15.0f, 15.0f)); },
            [&] { return SNV_SetLRBalance(Real(-1.5f, 1.5f)); },
            [&] { return SNV_RotateListener(Real(-400.0f, 400.0f), Chance(0.5)); },
            [&] { return SNV_TranslateListener(Real(-0.2f, 1.2f), Real(-0.2f, 1.2f), true); },
            [&] { return SNV_TranslateSource(&channels, Uniform(0, std::max(channels.count - 1, 0)), Real(0.0f, 1.0f), Real(0.0f, 1.0f), Chance(0.7)); },
            [&] { return SNV_SetPlayMotion(Uniform(-1, channels.count + 1), Chance(0.5)); },
            [&] { return SNV_SetMotionLoop(Uniform(-1, channels.count + 1), Uniform(0, 1)); },
            [&] { return SNV_SetMotionWarp(Chance(0.5)); },
        };
        // Taken from the table itself, so an added move is drawn without another change.
        constexpr int kMoves = static_cast<int>(sizeof moves / sizeof moves[0]);
        for (int i = 0; i < count; ++i) {
            ++changes;
            // An out-of-range change is refused by the call that makes it.
            if (moves[Uniform(0, kMoves - 1)]() != 0)
                ++refused;
        }
    }

    const BenchContext& mContext;
    Watchdog& mWatchdog;
    std::mt19937 mRandom;
    std::vector<std::string> mFiles;
    int mCycle = 0;
};

}  // namespace

int RunSoak(const BenchContext& context)
{
    const int cycles = context.options.soakCycles;
    Watchdog watchdog(context.display);
    Soak soak(context, watchdog);
    // Taken after the Watchdog and the media files are made. The watchdog's thread is still
    // running at the second count, so it is in both and does not look like a leftover.
    const int threadsBefore = static_cast<int>(TaskIds().size());
    const int filesBefore = OpenFileCount();
    const double start = WallSeconds();
    long residentEarly = 0;
    int failures = 0;
    std::string firstFailure;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        try {
            soak.Cycle(cycle);
        } catch (kova::error::IKovaException& failure) {
            // Only the first failure keeps its text; later ones just raise the count. If cycles 3
            // and 7 fail, the note names cycle 3 and failed_cycles is 2.
            if (failures++ == 0)
                firstFailure = "cycle " + std::to_string(cycle) + ": engine error: " + NarrowText(failure.GetMessage().c_str());
        } catch (const std::exception& failure) {
            if (failures++ == 0)
                firstFailure = "cycle " + std::to_string(cycle) + ": " + failure.what();
        }
        // The early size is read after cycle 10, or after the last cycle of a shorter run: with 4
        // cycles it is read after the fourth.
        if (cycle == std::min(cycles, 10))
            residentEarly = ResidentKb();
        if (cycle % 100 == 0) {
            std::fprintf(context.display, "soak: %d cycles, %ld kB resident\n", cycle, ResidentKb());
            std::fflush(context.display);
        }
    }
    watchdog.Step(cycles, "done");
    const int threadsAfter = static_cast<int>(TaskIds().size());
    const int filesAfter = OpenFileCount();
    const long residentEnd = ResidentKb();
    ReportRow row;
    row.Integer("cycles", cycles)
        .Integer("seed", context.options.soakSeed)
        .Integer("plays", soak.plays)
        .Integer("seeks", soak.seeks)
        .Integer("changes", soak.changes)
        .Integer("refused_changes", soak.refused)
        .Integer("failed_cycles", failures)
        .Integer("threads_before", threadsBefore)
        .Integer("threads_after", threadsAfter)
        .Integer("open_files_before", filesBefore)
        .Integer("open_files_after", filesAfter)
        .Integer("rss_kb_after_10", residentEarly)
        .Integer("rss_kb_end", residentEnd)
        .Number("seconds", WallSeconds() - start, 1);
    context.report.Add("soak", row);
    if (!firstFailure.empty())
        context.report.Note("soak", "first failure: " + firstFailure);
    context.report.PrintTable("soak", context.display);
    std::fprintf(context.display, "\n== JSON ==\n");
    context.report.PrintJson(context.display);
    // Any difference counts, also a lower number than before. The resident size is only reported
    // and does not decide the result.
    const bool leftOver = threadsAfter != threadsBefore || filesAfter != filesBefore;
    if (leftOver)
        std::fprintf(context.display, "sonvia_bench: soak left threads or open files behind\n");
    return failures == 0 && !leftOver ? 0 : 1;
}
