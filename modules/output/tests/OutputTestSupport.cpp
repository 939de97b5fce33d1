/*
 * Helpers for tests that play an engine and compare what it delivered. An EnginePlayer registers
 * Record for three parameters; callbacks append values to mRecords under mMutex, while the test
 * polls copies through WaitFor. Play clears the records, starts the transport, counts play time
 * records as blocks, stops, and returns once the stop has been recorded too.
 */
#include "OutputTestSupport.h"

#include "IParameterEditor.h"
#include "ITransportControls.h"
#include "TextConversions.h"

#include <chrono>
#include <thread>

bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the clock, so one that already holds returns true without
    // sleeping.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Wav ReadWav(const std::filesystem::path& path)
{
    Wav wav;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return wav;
    }
    // libsndfile counts a frame as one sample per channel, so 480 stereo frames need room for 960
    // floats.
    wav.samples.resize(static_cast<size_t>(wav.info.frames * wav.info.channels));
    sf_readf_float(file, wav.samples.data(), wav.info.frames);
    sf_close(file);
    return wav;
}

EnginePlayer::EnginePlayer(IAudioEngine* engine) : mEngine(engine)
{
    for (int id : {kPlayTimeParameter, kPlayStateParameter, kLoadFileParameter})
        mEngine->GetParameterEditor()->RegisterParameterCallback(id, &EnginePlayer::Record, this);
}

void EnginePlayer::Record(int id, int index, void* user)
{
    auto* self = static_cast<EnginePlayer*>(user);
    float value = 0.0f;
    // The value is fetched before mMutex is taken, so the lock covers just the append and is not
    // held during a call into the engine.
    self->mEngine->GetParameterEditor()->GetParameterValue(id, value, index);
    std::lock_guard<std::mutex> lock(self->mMutex);
    self->mRecords[id].push_back(value);
}

std::vector<float> EnginePlayer::Recorded(int id)
{
    // Returns a copy, so the caller can inspect it while callbacks go on appending. An id without
    // records yields an empty vector.
    std::lock_guard<std::mutex> lock(mMutex);
    return mRecords[id];
}

::testing::AssertionResult EnginePlayer::Play(size_t blocks, const std::function<void()>& whilePlaying)
{
    {
        // Old records would count towards `blocks` and upset the check for two states below. The
        // lock ends with this scope, so callbacks can record once the play starts.
        std::lock_guard<std::mutex> lock(mMutex);
        mRecords.clear();
    }
    ITransportControls* transport = mEngine->GetTransportControls();
    transport->Play(false);
    if (!transport->IsPlaying())
        return ::testing::AssertionFailure() << "not playing: " << Utf16ToUtf8(mEngine->GetLastError(), -1);
    if (whilePlaying)
        whilePlaying();
    const bool played = WaitFor([&] { return BlocksPlayed() >= blocks; });
    transport->Stop(false);
    if (!played)
        return ::testing::AssertionFailure() << "only " << BlocksPlayed() << " blocks played";
    if (!transport->IsStopped())
        return ::testing::AssertionFailure() << "did not stop";
    // A callback reads the value when it runs: the play's may already see
    // the stop's 0.0.
    if (!WaitFor([&] {
            // Two entries are required, one for the play and one for the stop; testing the last
            // value alone could succeed on the play's own callback.
            const std::vector<float> states = Recorded(kPlayStateParameter);
            return states.size() == 2 && states.back() == 0.0f;
        }))
        return ::testing::AssertionFailure() << "the stop was not announced";
    return ::testing::AssertionSuccess();
}
