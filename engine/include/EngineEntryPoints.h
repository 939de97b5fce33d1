#pragma once

#include "EnginePaths.h"
#include "IAudioEngine.h"
#include "KovaExport.h"

extern "C" {
// 0 connected; 1 the engine exists but failed to initialise (read GetLastError);
// 31 an unexpected exception.
KOVA_EXPORT int ConnectToAudioEngine(IAudioEngine** engine, const EnginePaths* paths);
// 0 done (also without an engine); 31 when tearing down failed.
KOVA_EXPORT int DisconnectFromAudioEngine();
// Builds the compiled-in graph; 0 when no engine exists.
KOVA_EXPORT int LoadConfiguration();
// Writes to the engine log at level 1..6; other levels write nothing.
KOVA_EXPORT void WriteToLog(int level, const wchar_t* text);
}
