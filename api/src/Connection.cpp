// Connecting to the engine, its last error and its logs.
#include "EngineAccess.h"

#include "EngineEntryPoints.h"
#include "ILogManager.h"

using namespace sonvia::api;

extern "C" {

int SNV_Connect(const EnginePaths* paths)
{
    return Guarded(__func__, [&] { return ConnectToAudioEngine(&pEngine, paths); });
}

int SNV_Initialize()
{
    if (!Connected())
        return 1;
    return Guarded(__func__, [] { return LoadConfiguration(); });
}

IAudioEngine* SNV_GetEngineInstance()
{
    return pEngine;
}

int SNV_Disconnect()
{
    int result = kUnexpectedError;
    try {
        result = DisconnectFromAudioEngine();
    } catch (...) {
        result = ReportUnexpected(__func__);
    }
    // The caller must never see an engine that may be gone.
    pEngine = nullptr;
    return result;
}

const wchar_t* SNV_GetLastError()
{
    if (!Connected())
        return L"";
    try {
        const wchar_t* text = pEngine->GetLastError();
        return text != nullptr ? text : L"";
    } catch (...) {
        ReportUnexpected(__func__);
        return L"";
    }
}

void SNV_Log(int level, const wchar_t* text)
{
    if (text == nullptr)
        return;
    try {
        WriteToLog(level, text);
    } catch (...) {
        ReportUnexpected(__func__);
    }
}

int SNV_SetLogLevel(int level)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        pEngine->GetLogManager()->SetAllLogLevels(level);
        return 0;
    });
}

int SNV_GetLogLevel()
{
    // The engine has no query for its level.
    return 0;
}

}  // extern "C"
