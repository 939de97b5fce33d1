#pragma once

#include <gtest/gtest.h>

#include "bass.h"

namespace sonvia::bass::test {

// BASS initialised for the test and freed after it (which frees its streams).
class BassTestBase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(0, 0, 0, nullptr, nullptr)) << BASS_ErrorGetCode(); }
    void TearDown() override { BASS_Free(); }
};

constexpr DWORD kFailed = static_cast<DWORD>(-1);
constexpr QWORD kFailedLength = static_cast<QWORD>(-1);

} // namespace sonvia::bass::test
