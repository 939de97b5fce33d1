#pragma once

#include "IAudioEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sndfile.h>
#include <vector>

// Engine parameters the output module writes or follows.
constexpr int kMuteParameter = 6;
constexpr int kPlayTimeParameter = 7;
constexpr int kPlayStateParameter = 8;
constexpr int kLoadFileParameter = 9;

// Polls until the condition holds; false after ten seconds.
bool WaitFor(const std::function<bool()>& condition);

struct Wav {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
    long frames() const { return static_cast<long>(info.frames); }
};

Wav ReadWav(const std::filesystem::path& path);

// Plays an engine and records what the callbacks of the play time, the play
// state and the load-file request see.
class EnginePlayer {
public:
    explicit EnginePlayer(IAudioEngine* engine);
    EnginePlayer(const EnginePlayer&) = delete;
    EnginePlayer& operator=(const EnginePlayer&) = delete;

    // Plays until the output module has handed on at least `blocks` blocks,
    // then stops and waits until the stopped state is announced: the module's
    // changes of the play are queued before it, so all have been delivered.
    ::testing::AssertionResult Play(size_t blocks, const std::function<void()>& whilePlaying = {});

    std::vector<float> Recorded(int id);
    size_t BlocksPlayed() { return Recorded(kPlayTimeParameter).size(); }

private:
    static void Record(int id, int index, void* user);

    IAudioEngine* mEngine;
    std::mutex mMutex;
    std::map<int, std::vector<float>> mRecords;
};
