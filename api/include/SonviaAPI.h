#pragma once

// The engine flat API: plain functions through which a program connects to the
// audio engine, loads and plays audio files, places the listener and the
// sources in the room, moves motion recordings and hears back from the engine.
//
// Every function that needs the engine does nothing and returns 0 while none is
// connected (SNV_Initialize returns 1). Status results are 0 for success, else
// the engine's or a module's code. No exception leaves these functions: an
// engine error (an id or item the engine does not hold) returns 27 and any
// other failure 31, each with its message as the last error (SNV_GetLastError).
// A null pointer where a record, a text or an output is needed is refused
// with 1.

#include "EnginePaths.h"
#include "IAudioEngine.h"

#include <cstdint>

#define SNV_EXPORT __attribute__((visibility("default")))

// Channel record of a loaded file: its channel count, its length, and the room
// channel of each of its channels. A channel number c addresses position item
// c + 1 and motion channel c of the room.
struct SNV_AudioFileChannels {
    int32_t count;
    int32_t length;
    int32_t channels[48];
};
static_assert(sizeof(SNV_AudioFileChannels) == 50 * sizeof(int32_t), "the record is 50 integers");

// Called on the engine's parameter update thread with (parameter id, changed
// item index, the user value given at registration).
typedef void (*SNV_ParameterCallback)(int id, int index, void* user);

extern "C" {

SNV_EXPORT extern IAudioEngine* pEngine;

// ---- connection, logging ---------------------------------------------------
SNV_EXPORT int SNV_Connect(const EnginePaths* paths);
SNV_EXPORT int SNV_Initialize();
SNV_EXPORT IAudioEngine* SNV_GetEngineInstance();
SNV_EXPORT int SNV_Disconnect();
SNV_EXPORT const wchar_t* SNV_GetLastError();
SNV_EXPORT void SNV_Log(int level, const wchar_t* text);
SNV_EXPORT int SNV_SetLogLevel(int level);
SNV_EXPORT int SNV_GetLogLevel();

// ---- transport, play time, volume ------------------------------------------
SNV_EXPORT int SNV_Play();
SNV_EXPORT int SNV_Pause();
SNV_EXPORT int SNV_Stop();
SNV_EXPORT int SNV_IsPlaying();
SNV_EXPORT int SNV_IsPaused();
SNV_EXPORT int SNV_Seek(int position);
SNV_EXPORT int SNV_GetTotalPlayTime(int* milliseconds);
SNV_EXPORT int SNV_GetCurrentPlayTime(int* milliseconds);
SNV_EXPORT int SNV_SetContinuousPlay(bool on);
SNV_EXPORT int SNV_GetContinuousPlay(bool* on);
SNV_EXPORT int SNV_SetMasterVolume(float volume);
SNV_EXPORT int SNV_GetMasterVolume(float* volume);
SNV_EXPORT int SNV_Mute(bool mute);
SNV_EXPORT int SNV_SetMasterMute(bool mute);
SNV_EXPORT int SNV_GetMasterMute(bool* mute);

// ---- output -----------------------------------------------------------------
SNV_EXPORT int SNV_SetOutputDevice(int device);
SNV_EXPORT int SNV_GetOutputDevice(int* device);
// Length of the device names joined with "^", without a terminator; -1 for
// an empty list. SNV_GetOutputDeviceNames needs a buffer of size + 1.
SNV_EXPORT int SNV_GetOutputDeviceNamesSize(int* size);
SNV_EXPORT int SNV_GetOutputDeviceNames(wchar_t* names);
SNV_EXPORT int SNV_SetOutputBufferSize(int size);
SNV_EXPORT int SNV_GetOutputBufferSize(int* size);
SNV_EXPORT int SNV_GetRuntimeError();

// ---- audio files ------------------------------------------------------------
SNV_EXPORT int SNV_LoadPrimaryAudioFile(const wchar_t* path, SNV_AudioFileChannels* channels);
SNV_EXPORT int SNV_LoadPrimaryAudioFileAsync(const wchar_t* path);
SNV_EXPORT int SNV_RemovePrimaryAudioFile();
SNV_EXPORT int SNV_LoadSecondaryAudioFile(const wchar_t* path, SNV_AudioFileChannels* channels);
SNV_EXPORT int SNV_RemoveSecondaryAudioFile();
SNV_EXPORT int SNV_LoadCommentaryAudioFile(const wchar_t* path, SNV_AudioFileChannels* channels);
SNV_EXPORT int SNV_RemoveCommentaryAudioFile();
SNV_EXPORT int SNV_GetAudioFileInfoSize(const wchar_t* path, int* size);
// Does nothing: the texts are read from the decoder's "Audio File Info".
SNV_EXPORT int SNV_GetAudioFileInfo(const wchar_t* path, wchar_t* info);

// ---- per-source controls (primary, secondary, commentary) -------------------
SNV_EXPORT int SNV_SetPrimaryVolume(float gain);
SNV_EXPORT int SNV_GetPrimaryVolume(float* gain);
SNV_EXPORT int SNV_SetSecondaryVolume(float gain);
SNV_EXPORT int SNV_GetSecondaryVolume(float* gain);
SNV_EXPORT int SNV_SetCommentaryVolume(float gain);
SNV_EXPORT int SNV_GetCommentaryVolume(float* gain);
SNV_EXPORT int SNV_SetPrimaryLoop(bool loop);
SNV_EXPORT int SNV_GetPrimaryLoop(bool* loop);
SNV_EXPORT int SNV_SetSecondaryLoop(bool loop);
SNV_EXPORT int SNV_GetSecondaryLoop(bool* loop);
SNV_EXPORT int SNV_SetCommentaryLoop(bool loop);
SNV_EXPORT int SNV_GetCommentaryLoop(bool* loop);
SNV_EXPORT int SNV_SetPrimaryLeadTime(int time);
SNV_EXPORT int SNV_GetPrimaryLeadTime(float* time);
SNV_EXPORT int SNV_SetSecondaryLeadTime(int time);
SNV_EXPORT int SNV_GetSecondaryLeadTime(float* time);
SNV_EXPORT int SNV_SetCommentaryLeadTime(int time);
SNV_EXPORT int SNV_GetCommentaryLeadTime(float* time);
SNV_EXPORT int SNV_SetPrimaryMute(bool mute);
SNV_EXPORT int SNV_GetPrimaryMute(bool* mute);
SNV_EXPORT int SNV_SetSecondaryMute(bool mute);
SNV_EXPORT int SNV_GetSecondaryMute(bool* mute);
SNV_EXPORT int SNV_SetCommentaryMute(bool mute);
SNV_EXPORT int SNV_GetCommentaryMute(bool* mute);

// ---- room, tone, listener and sources ---------------------------------------
SNV_EXPORT int SNV_SetRoomEnvironment(int environment);
SNV_EXPORT int SNV_SetRoomModel(bool on);
SNV_EXPORT int SNV_GetRoomModel(bool* on);
SNV_EXPORT int SNV_SetRoomIntensity(int intensity);
SNV_EXPORT int SNV_GetRoomIntensity(float* intensity);
SNV_EXPORT int SNV_SetBass(float level);
SNV_EXPORT int SNV_SetTreble(float level);
SNV_EXPORT int SNV_SetLRBalance(float balance);
SNV_EXPORT int SNV_RotateListener(float degrees, bool absolute);
SNV_EXPORT int SNV_GetListenerRotation(float* degrees);
SNV_EXPORT int SNV_TranslateListener(float x, float y, bool absolute);
SNV_EXPORT int SNV_GetListenerTranslation(float* x, float* y);
// `source` is an index into the record's channel numbers, 0 to 47.
SNV_EXPORT int SNV_TranslateSource(SNV_AudioFileChannels* channels, int source, float x, float y, bool absolute);
SNV_EXPORT int SNV_GetSourceTranslation(SNV_AudioFileChannels* channels, int source, float* x, float* y);

// ---- motion switches ----------------------------------------------------------
// channel -1: everything; 0: the listener's rotation; n > 0: room item n.
SNV_EXPORT int SNV_SetPlayMotion(int channel, bool on);
SNV_EXPORT int SNV_GetPlayMotion(int channel, bool* on);
SNV_EXPORT int SNV_SetRecordMotion(int channel, bool on);
SNV_EXPORT int SNV_GetRecordMotion(int channel, bool* on);
SNV_EXPORT int SNV_SetMotionLoop(int channel, int loop);
SNV_EXPORT int SNV_GetMotionLoop(int channel, bool* loop);
SNV_EXPORT int SNV_ResetMotionData(int channel, int item);
SNV_EXPORT int SNV_EnableRecordMotion();
SNV_EXPORT int SNV_DisableRecordMotion();
SNV_EXPORT int SNV_EnablePlayMotion();
SNV_EXPORT int SNV_DisablePlayMotion();
SNV_EXPORT int SNV_SetMotionWarp(bool on);
SNV_EXPORT int SNV_GetMotionWarp(bool* on);

// ---- motion data blocks -------------------------------------------------------
// The Data2 getters hand out pointers into engine memory: copy the samples at
// once, never free them. The loaders copy the caller's arrays; a load is
// whole in the engine when the loader returns.
//
// The most samples a block may hold: counts travel as float items, which hold
// every whole number only up to 2^24. A loader refuses more with 1.
#define SNV_MAX_MOTION_SAMPLES 16777216
SNV_EXPORT int SNV_GetListenerRotationDataSize(int* count);
SNV_EXPORT int SNV_GetListenerTranslationDataSize(int* count);
SNV_EXPORT int SNV_GetSourceTranslationDataSize(SNV_AudioFileChannels* channels, int source, int* count);
SNV_EXPORT int SNV_GetListenerRotationData2(const float** data, int* count);
SNV_EXPORT int SNV_GetListenerTranslationData2(const float** x, const float** y, int* count);
SNV_EXPORT int SNV_GetSourceTranslationData2(SNV_AudioFileChannels* channels, int source, const float** x,
                                             const float** y, int* count);
SNV_EXPORT int SNV_LoadListenerRotationData(const float* data, int count);
SNV_EXPORT int SNV_LoadListenerTranslationData(const float* x, const float* y, int count);
SNV_EXPORT int SNV_LoadSourceTranslationData(SNV_AudioFileChannels* channels, int source, const float* x,
                                             const float* y, int count);
SNV_EXPORT int SNV_SetListenerRotationData(const float* data, int count);
SNV_EXPORT int SNV_SetListenerTranslationData(const float* x, const float* y, int count);
SNV_EXPORT int SNV_SetSourceTranslationData(SNV_AudioFileChannels* channels, int source, const float* x,
                                            const float* y, int count);
// Older forms that pass no data out.
SNV_EXPORT int SNV_GetListenerRotationData(float* data);
SNV_EXPORT int SNV_GetListenerTranslationData(float* x, float* y);
SNV_EXPORT int SNV_GetSourceTranslationData(SNV_AudioFileChannels* channels, int source, float* x, float* y);

// ---- callbacks ------------------------------------------------------------------
SNV_EXPORT int SNV_SetRuntimeErrorCallback(SNV_ParameterCallback callback, void* user);
SNV_EXPORT int SNV_RemoveRuntimeErrorCallback(SNV_ParameterCallback callback);
SNV_EXPORT int SNV_RegisterDisplayUpdateCallback(SNV_ParameterCallback callback, void* user);
SNV_EXPORT int SNV_RemoveDisplayUpdateCallback(SNV_ParameterCallback callback);
SNV_EXPORT int SNV_RegisterLoadFileCallback(SNV_ParameterCallback callback, void* user);
SNV_EXPORT int SNV_RemoveLoadFileCallback(SNV_ParameterCallback callback);
SNV_EXPORT int SNV_SetAudioStateCallback(SNV_ParameterCallback callback, void* user);
SNV_EXPORT int SNV_RemoveAudioStateCallback(SNV_ParameterCallback callback);
SNV_EXPORT int SNV_SetAudioTimeCallback(SNV_ParameterCallback callback, void* user);
SNV_EXPORT int SNV_RemoveAudioTimeCallback(SNV_ParameterCallback callback);
SNV_EXPORT int SNV_SetListenerRotationCallback(SNV_ParameterCallback callback, void* user);
SNV_EXPORT int SNV_RemoveListenerRotationCallback(SNV_ParameterCallback callback);
SNV_EXPORT int SNV_SetTranslationCallback(SNV_ParameterCallback callback, void* user);
SNV_EXPORT int SNV_RemoveTranslationCallback(SNV_ParameterCallback callback);

}  // extern "C"
