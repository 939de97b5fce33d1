#pragma once

// Parameter ids the flat API drives: the engine's own (2 to 14) and those the
// compiled-in graph pins for its modules.
namespace sonvia {
namespace api {
namespace ids {

// engine
constexpr int kAudioBufferSize = 2;
constexpr int kAudioSeekControl = 4;
constexpr int kAudioMuteControl = 6;
constexpr int kAudioPlayTime = 7;
constexpr int kAudioPlayState = 8;
constexpr int kLoadFile = 9;
constexpr int kDisplayUpdate = 12;
constexpr int kRuntimeError = 13;
constexpr int kModuleReset = 14;

// decoder input
constexpr int kSourceFullName = 101;
constexpr int kSourceLoop = 102;
constexpr int kSourceDelay = 103;
constexpr int kSourceGain = 104;
constexpr int kSourceMute = 105;
constexpr int kAudioFileChannelsOut = 106;
constexpr int kAudioFileLengthOut = 107;
constexpr int kAudioFileInfo = 108;

// room
constexpr int kSphericalHeadEnable = 200;
constexpr int kPosX = 201;
constexpr int kPosY = 202;
constexpr int kPosZ = 203;
constexpr int kSourceUpdate = 204;
constexpr int kSourceUpdateSingle = 205;
constexpr int kReflecCoeff = 208;
constexpr int kRoomMotionRecord = 209;
constexpr int kRoomMotionPlay = 210;
constexpr int kRoomMotionClear = 211;
constexpr int kMotionSerialize = 213;
constexpr int kRoomMotionLoop = 214;
constexpr int kEnableMaxResample = 215;

// mouse head tracker
constexpr int kAzimuth = 300;
constexpr int kRotationMotionPlay = 302;
constexpr int kRotationMotionRecord = 303;
constexpr int kRotationMotionLoop = 304;
constexpr int kRotationMotionClear = 305;
constexpr int kMotionData = 307;

// reverb
constexpr int kReverbDelay = 401;
constexpr int kReverbGain = 402;
constexpr int kReverbCombT60 = 403;
constexpr int kReverbIntensity = 404;

// tone
constexpr int kToneEnable = 500;
constexpr int kBassLevel = 501;
constexpr int kTrebleLevel = 502;
constexpr int kBalanceLevel = 503;

// output
constexpr int kDeviceNames = 602;
constexpr int kOutputDevice = 603;

}  // namespace ids
}  // namespace api
}  // namespace sonvia
