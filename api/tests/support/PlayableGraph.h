#pragma once

// A fixture with the whole graph built and playable to the Null device: the
// output module must be built; the real decoder gets a ten-second tone as its
// primary file (the stand-in plays a ramp of its own, ten seconds long).
#include "ApiEngine.h"
#include "CallbackLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class PlayableGraph : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { api.reset(); }

    // Callbacks can still be on their way after they are removed, so the
    // logs they write to outlive the engine.
    CallbackLog heard;
    CallbackLog alsoHeard;
    std::unique_ptr<ApiEngine> api;
    SNV_AudioFileChannels song{};
    std::string songPath;
};
