/*
 * Runs the engine through its flat API for the benchmarks and turns its callbacks into times and
 * counts a caller can wait for. The constructor connects, builds the graph and registers four
 * static callbacks; the destructor takes them off again before it disconnects. Start notes the
 * tasks and clocks, then plays, and the callbacks update the shared state under mMutex and signal
 * mChanged. WaitForEnd, WaitForBlock and RoomRoundTrip sleep on that condition and check the state
 * by predicate, so an event that comes before the wait is not lost.
 */
#include "EngineSession.h"

#include "CpuTime.h"
#include "IParameterEditor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

// Parameters of the compiled-in graph the benchmark drives directly.
constexpr int kAudioPlayTime = 7;
constexpr int kSaveOutputMode = 600;
constexpr int kMotionSerialize = 213;
// Sent as the index of the request and compared again in OnMotionSerialize, so the two must stay
// the same value.
constexpr int kSizeRequest = 2;
constexpr float kListenerRecorder = 0.0f;
constexpr float kRenderToFile = 2.0f;
constexpr float kDeviceOnly = 0.0f;
// Motion samples are taken once per block; this many make a slow circle.
constexpr int kMotionSamples = 400;
constexpr double kTwoPi = 6.283185307179586;

// Asks the engine instance anew on each call, so it can be used only while the engine is
// connected.
IParameterEditor& Editor()
{
    return *SNV_GetEngineInstance()->GetParameterEditor();
}

// Zero means success; any other status becomes an exception with the code and the engine's last
// error text.
void Require(int status, const std::string& what)
{
    if (status != 0)
        throw std::runtime_error(what + " failed (" + std::to_string(status) + "): " + EngineError());
}

std::chrono::steady_clock::duration Timeout(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Both lists must be in ascending order, as set_difference requires, and the result is ascending
// too, which gives Play::renderThreads its order. Before {10, 12} and now {10, 12, 15, 16} give
// {15, 16}.
std::vector<pid_t> NewTasks(const std::vector<pid_t>& before, const std::vector<pid_t>& now)
{
    std::vector<pid_t> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

}  // namespace

std::string EngineError()
{
    std::string text = NarrowText(SNV_GetLastError());
    // Line breaks become spaces first, so the loop below also drops those at the end: "a\nb\n"
    // gives "a b".
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

EngineSession::EngineSession(const BenchFolders& folders)
{
    const EnginePaths paths = folders.Paths();
    const int connected = SNV_Connect(&paths);
    mConnected = SNV_GetEngineInstance() != nullptr;
    Require(connected, "connecting to the engine");
    Require(SNV_Initialize(), "building the graph");
    // Each callback gets this object as its user pointer, so the object must outlive the
    // registrations and may not move.
    Require(SNV_RegisterLoadFileCallback(&EngineSession::OnLoadFile, this), "registering the load-file callback");
    Require(SNV_SetAudioTimeCallback(&EngineSession::OnPlayTime, this), "registering the time callback");
    Require(SNV_SetRuntimeErrorCallback(&EngineSession::OnRuntimeError, this), "registering the runtime error callback");
    Require(Editor().RegisterParameterCallback(kMotionSerialize, &EngineSession::OnMotionSerialize, this),
            "registering the motion callback");
}

EngineSession::~EngineSession()
{
    if (!mConnected)
        return;
    // Playback stops and the callbacks go first, while the mutex and lists they use still exist;
    // the disconnect comes last because Editor() needs the engine instance.
    SNV_Stop();
    SNV_RemoveLoadFileCallback(&EngineSession::OnLoadFile);
    SNV_RemoveAudioTimeCallback(&EngineSession::OnPlayTime);
    SNV_RemoveRuntimeErrorCallback(&EngineSession::OnRuntimeError);
    // An exception leaving a destructor would end the program, so one thrown here is dropped and
    // the disconnect still takes place.
    try {
        Editor().UnregisterParameterCallback(kMotionSerialize, &EngineSession::OnMotionSerialize);
    } catch (...) {
    }
    SNV_Disconnect();
}

void EngineSession::UseNullDevice()
{
    // -1 names the Null device without listing the devices (which starts
    // PortAudio); an output module that does not know it is asked by name.
    if (SNV_SetOutputDevice(-1) == 0)
        return;
    int size = 0;
    Require(SNV_GetOutputDeviceNamesSize(&size), "listing the output devices");
    // One element more than the size reported, so there is a buffer to write to even when the size
    // is zero; the resize below cuts it back.
    std::wstring joined(static_cast<std::size_t>(std::max(size, 0)) + 1, L'\0');
    Require(SNV_GetOutputDeviceNames(joined.data()), "listing the output devices");
    joined.resize(static_cast<std::size_t>(std::max(size, 0)));
    int index = 0;
    // The names are joined by '^' and a device's index is its place in the list. In
    // "Speakers^Null" the first name ends at 8, the second starts at 9 and matches with index 1.
    // The whole name is compared, so "Null 2" would not match.
    for (std::size_t start = 0;; ++index) {
        const std::size_t end = joined.find(L'^', start);
        if (joined.compare(start, end == std::wstring::npos ? std::wstring::npos : end - start, L"Null") == 0) {
            Require(SNV_SetOutputDevice(index), "choosing the Null device");
            return;
        }
        if (end == std::wstring::npos)
            throw std::runtime_error("the engine has no Null device");
        start = end + 1;
    }
}

void EngineSession::RenderToFile(bool on)
{
    Require(Editor().SetParameterValueAndWait(kSaveOutputMode, on ? kRenderToFile : kDeviceOnly, 0, false),
            "setting the save output mode");
}

void EngineSession::SetBlockFrames(int frames)
{
    Require(SNV_SetOutputBufferSize(frames), "setting the block size");
    // Read back because figures taken with another block size would be reported under the wrong
    // one.
    int size = 0;
    SNV_GetOutputBufferSize(&size);
    if (size != frames)
        throw std::runtime_error("the engine refused a block of " + std::to_string(frames) + " frames");
}

SNV_AudioFileChannels EngineSession::Load(const std::string& path)
{
    SNV_AudioFileChannels channels{};
    Require(SNV_LoadPrimaryAudioFile(WideText(path).c_str(), &channels), "loading " + path);
    return channels;
}

// Each head sample turns 0.9 degrees further, from 0 up to 359.1. Each source circles the point
// (0.5, 0.5) at radius 0.3, a sixth of a turn ahead of the source before it: source 0 starts at
// (0.8, 0.5), source 3 opposite it at (0.2, 0.5).
void EngineSession::SetMotion(bool on, SNV_AudioFileChannels& channels)
{
    if (on) {
        std::vector<float> rotation(kMotionSamples);
        std::vector<float> x(kMotionSamples);
        std::vector<float> y(kMotionSamples);
        for (int i = 0; i < kMotionSamples; ++i)
            rotation[static_cast<std::size_t>(i)] = static_cast<float>(std::fmod(i * 360.0 / kMotionSamples, 360.0));
        Require(SNV_LoadListenerRotationData(rotation.data(), kMotionSamples), "loading the head rotation");
        for (int source = 0; source < channels.count; ++source) {
            for (int i = 0; i < kMotionSamples; ++i) {
                const double angle = kTwoPi * (static_cast<double>(i) / kMotionSamples + source / 6.0);
                x[static_cast<std::size_t>(i)] = static_cast<float>(0.5 + 0.3 * std::cos(angle));
                y[static_cast<std::size_t>(i)] = static_cast<float>(0.5 + 0.3 * std::sin(angle));
            }
            Require(SNV_LoadSourceTranslationData(&channels, source, x.data(), y.data(), kMotionSamples),
                    "loading a source path");
        }
        // The step from the last sample back to the first is as large as the others, so the loop
        // has no jump.
        Require(SNV_SetMotionLoop(-1, 1), "looping the motion");
    }
    Require(SNV_SetPlayMotion(-1, on), "switching motion playback");
    // Waits for the queued settings, so that a play started next does not begin with the old ones.
    Fence();
}

// Works because the room request is queued behind the earlier changes: once it is answered, they
// have been handled.
void EngineSession::Fence()
{
    if (RoomRoundTrip(10.0) < 0.0)
        throw std::runtime_error("the room module did not answer within 10 s");
}

double EngineSession::RoomRoundTrip(double timeoutSeconds)
{
    std::unique_lock<std::mutex> lock(mMutex);
    const unsigned long before = mAnswers;
    // Released while the request is queued, so that OnMotionSerialize can take the mutex even if
    // the answer comes before the call returns. The count noted above tells the wait that it came.
    lock.unlock();
    const double start = WallSeconds();
    Editor().SetParameterValue(kMotionSerialize, kListenerRecorder, kSizeRequest, true);
    lock.lock();
    if (!mChanged.wait_for(lock, Timeout(timeoutSeconds), [&] { return mAnswers != before; }))
        return -1.0;
    // Uses the time taken in the callback, which leaves out how long this thread needed to wake
    // up.
    return mLastAnswerWall - start;
}

EngineSession::Play EngineSession::Start()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The baseline for finding the render threads. It and the armed flag must be set before
        // SNV_Play, or threads and an early end of the song would be missed.
        mBefore = TaskIds();
        mRenderThreads.clear();
        mEnded = false;
        mEndArmed = true;
        mBlocks.clear();
        mBlockCount = 0;
    }
    Play play;
    play.startWall = WallSeconds();
    play.startCpu = ProcessCpuSeconds();
    play.startSystem = ProcessSystemSeconds();
    SNV_Play();
    if (SNV_IsPlaying() == 0)
        throw std::runtime_error("playback did not start: " + EngineError());
    std::lock_guard<std::mutex> lock(mMutex);
    // Already filled if the song ended before this point, since OnLoadFile then listed the threads
    // itself.
    if (mRenderThreads.empty())
        mRenderThreads = NewTasks(mBefore, TaskIds());
    play.renderThreads = mRenderThreads;
    return play;
}

double EngineSession::Stop()
{
    std::vector<pid_t> threads;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Disarmed before the stop, so that a load-file event arriving from here on is not taken
        // for the song's end.
        mEndArmed = false;
        threads = mRenderThreads;
    }
    const double start = WallSeconds();
    SNV_Stop();
    // The direct stop joins the render threads before it returns; the task
    // list confirms it.
    for (;;) {
        const std::vector<pid_t> now = TaskIds();
        // Holds at once when no threads were found. After 10 s the loop gives up without an error,
        // and the caller sees it only in the seconds returned.
        const bool gone = std::none_of(threads.begin(), threads.end(),
                                       [&](pid_t tid) { return std::binary_search(now.begin(), now.end(), tid); });
        if (gone || WallSeconds() - start > 10.0)
            break;
        std::this_thread::yield();
    }
    return WallSeconds() - start;
}

// On a timeout `end` is left as it was. The ended state lasts until the next Start, so a second
// call returns the same figures at once.
bool EngineSession::WaitForEnd(double timeoutSeconds, End& end)
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mChanged.wait_for(lock, Timeout(timeoutSeconds), [&] { return mEnded; }))
        return false;
    end = mEnd;
    return true;
}

// Switching either way discards the blocks recorded so far. The space is reserved ahead so that
// OnPlayTime need not reallocate while it holds the lock.
void EngineSession::RecordBlocks(bool on)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRecording = on;
    mBlocks.clear();
    if (on)
        mBlocks.reserve(16384);
}

std::vector<EngineSession::Published> EngineSession::TakeBlocks()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Published> taken;
    taken.swap(mBlocks);
    return taken;
}

// `count` is the total since Start, not a number of further blocks: BlockCount() + 1 waits for the
// next one.
bool EngineSession::WaitForBlock(std::size_t count, double timeoutSeconds)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, Timeout(timeoutSeconds), [&] { return mBlockCount >= count; });
}

std::size_t EngineSession::BlockCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBlockCount;
}

int EngineSession::CurrentPlayTime()
{
    int time = 0;
    SNV_GetCurrentPlayTime(&time);
    return time;
}

// Counts over the whole session; Start does not reset it, so compare the values before and after a
// play.
int EngineSession::RuntimeErrors()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRuntimeErrors;
}

int EngineSession::TotalPlayTime()
{
    int time = 0;
    SNV_GetTotalPlayTime(&time);
    return time;
}

// The callbacks run on the engine's parameter update thread.
void EngineSession::OnLoadFile(int, int, void* user)
{
    auto* self = static_cast<EngineSession*>(user);
    // The clocks are read before the lock is taken, so that waiting for the mutex does not add to
    // the figures.
    const double wall = WallSeconds();
    const double cpu = ProcessCpuSeconds();
    const double system = ProcessSystemSeconds();
    std::lock_guard<std::mutex> lock(self->mMutex);
    // Only the first event after Start counts as the end. Those from loading a file before a play,
    // or after Stop, find the flag unarmed.
    if (!self->mEndArmed || self->mEnded)
        return;
    if (self->mRenderThreads.empty())
        self->mRenderThreads = NewTasks(self->mBefore, TaskIds());
    self->mEnd.wall = wall;
    self->mEnd.processCpu = cpu;
    self->mEnd.processSystem = system;
    self->mEnd.threadCpu.clear();
    for (pid_t tid : self->mRenderThreads)
        self->mEnd.threadCpu.push_back(TaskCpuSeconds(tid));
    self->mEnded = true;
    self->mChanged.notify_all();
}

void EngineSession::OnRuntimeError(int, int, void* user)
{
    auto* self = static_cast<EngineSession*>(user);
    std::lock_guard<std::mutex> lock(self->mMutex);
    ++self->mRuntimeErrors;
}

void EngineSession::OnPlayTime(int, int, void* user)
{
    auto* self = static_cast<EngineSession*>(user);
    const double wall = WallSeconds();
    // The value the output module published, not the stream's position,
    // which a seek moves before the output has counted a block from there.
    float published = 0.0f;
    Editor().GetParameterValue(kAudioPlayTime, published, 0);
    const int time = static_cast<int>(published);
    std::lock_guard<std::mutex> lock(self->mMutex);
    // Counted even when recording is off, so WaitForBlock does not depend on RecordBlocks.
    ++self->mBlockCount;
    if (self->mRecording)
        self->mBlocks.push_back({wall, time});
    self->mChanged.notify_all();
}

void EngineSession::OnMotionSerialize(int, int index, void* user)
{
    if (index != kSizeRequest)
        return;
    auto* self = static_cast<EngineSession*>(user);
    const double wall = WallSeconds();
    std::lock_guard<std::mutex> lock(self->mMutex);
    ++self->mAnswers;
    self->mLastAnswerWall = wall;
    self->mChanged.notify_all();
}
