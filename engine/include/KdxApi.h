#pragma once

// What module libraries call in the engine: version handshake, transport and
// audio stream, logging and errors, threads, folders and parameters.
#include "EnginePaths.h"
#include "IParameter.h"
#include "IThread.h"
#include "ITransportControls.h"
#include "KdxPorts.h"
#include "KovaExport.h"
#include "TextConversions.h"

// Result codes of the module API besides the port functions' own.
enum KdxResult {
    KDX_OK = 0,
    KDX_PARAMETER_NOT_CREATED = 24,
    KDX_PARAMETER_NOT_FOUND = 27,
    KDX_UNKNOWN_ERROR = 31
};

KOVA_EXPORT bool KDX_CheckVersion(int major, int minor);
KOVA_EXPORT ITransportControls* KDX_GetTransportControls(ITransportControls*& controls);
KOVA_EXPORT IAudioStream* KDX_GetAudioStreamInfo(IAudioStream*& stream);
KOVA_EXPORT int KDX_GetLogLevel(int mid);

KOVA_EXPORT IMutex* KDX_CreateMutex();
KOVA_EXPORT ICondition* KDX_CreateCondition(IMutex* mutex);
KOVA_EXPORT IThread* KDX_CreateThread(void* (*function)(void*), void* argument);

// printf-like: %d %x %f %s (wide) %c %%. Levels 1..4 for KDX_Log.
KOVA_EXPORT void KDX_Log(int mid, int level, const wchar_t* format, ...);
KOVA_EXPORT void KDX_Error(int mid, const wchar_t* format, ...);
// True when a KDX_Log at this level would be written for the module, so a
// module can skip building costly messages.
KOVA_EXPORT bool KDX_LogPasses(int mid, int level);

KOVA_EXPORT void KDX_GetKovaPaths(EnginePaths& paths);

KOVA_EXPORT int KDX_CreateStringParameter(int mid, const std::wstring& name, IParameterUpdate* observer,
                                          IParameter*& parameter);
KOVA_EXPORT int KDX_CreateFloatParameter(int mid, const std::wstring& name, IParameterUpdate* observer,
                                         IParameter*& parameter);
KOVA_EXPORT int KDX_CreateParameter(int mid, const std::wstring& name, float value, IParameterUpdate* observer,
                                    IParameter*& parameter, bool attach);
KOVA_EXPORT int KDX_CreateParameter(int mid, const std::wstring& name, const std::wstring& value,
                                    IParameterUpdate* observer, IParameter*& parameter, bool attach);
KOVA_EXPORT int KDX_GetParameter(int mid, int id, IParameterUpdate* observer, IParameter*& parameter);
