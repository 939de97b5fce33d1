#pragma once

// Parameter ids that the compiled-in graph pins for the room module and the
// head tracker.
namespace room {
constexpr int kEnable = 200;
constexpr int kPosX = 201;
constexpr int kPosY = 202;
constexpr int kPosZ = 203;
constexpr int kSourceUpdate = 204;
constexpr int kSourceUpdateSingle = 205;
constexpr int kNumSources = 206;
constexpr int kEarPos = 207;
constexpr int kReflecCoeff = 208;
constexpr int kMotionRecord = 209;
constexpr int kMotionPlay = 210;
constexpr int kMotionClear = 211;
constexpr int kMotionReset = 212;
constexpr int kMotionSerialize = 213;
constexpr int kMotionLoop = 214;
}  // namespace room

namespace tracker {
constexpr int kAzimuth = 300;
constexpr int kEnable = 301;
constexpr int kMotionPlay = 302;
constexpr int kMotionRecord = 303;
constexpr int kMotionClear = 305;
constexpr int kMotionData = 307;
}  // namespace tracker
