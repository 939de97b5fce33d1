/*
 * Connects the audio engine when the service starts and disconnects it once, in Close or else in
 * the destructor. mConnected carries that state between the methods.
 */
#include "EngineServiceStandIn.h"

#include "core/CoreImp.h"
#include "errors/AudioException.h"
#include "services/CommandManager.h"
#include "services/LogManager.h"
#include "services/PathManager.h"

#include "SonviaAPI.h"

namespace Sonvia::StandIns {

EngineServiceStandIn::EngineServiceStandIn(const std::wstring& executableFolder) : mExecutableFolder(executableFolder) {}

EngineServiceStandIn::~EngineServiceStandIn()
{
    if (mConnected)
        SNV_Disconnect();
}

void EngineServiceStandIn::Initialize()
{
    EnginePaths paths;
    paths.AppPath = mExecutableFolder;
    // Without a path manager the two folders keep the defaults of EnginePaths.
    if (Services::PathManager* folders = CoreImp::Get().GetPathManager()) {
        paths.LogPath = folders->GetLogFolder();
        paths.TempPath = folders->GetTempFolder();
    }
    const int result = SNV_Connect(&paths);
    if (result != 0) {
        // The engine's own text is preferred; if it has none, a result of 5 gives a message ending
        // in "code = 5".
        const std::wstring error = SNV_GetLastError();
        throw Services::AudioException(!error.empty() ? error
                                                      : L"Unknown error occured: code = " + std::to_wstring(result));
    }
    // Set before the steps below, so that the destructor still disconnects if one of them throws.
    mConnected = true;
    SNV_SetLogLevel(Services::LogManager::GetLogLevel());
    if (Services::CommandManager* commands = CoreImp::Get().GetCommandManager())
        commands->RegisterCommandGroup("ae", this);
}

void EngineServiceStandIn::Close()
{
    if (!mConnected)
        return;
    // Cleared first, which makes a second Close and the destructor do nothing.
    mConnected = false;
    SNV_Disconnect();
}

bool EngineServiceStandIn::ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>&)
{
    Services::LogManager::GetInstance()->LogDebug(L"Audio Engine: \"" + command + L"\" is not available yet.");
    return false;
}

bool EngineServiceStandIn::ExecuteCommand(const std::wstring&, std::map<std::wstring, std::wstring>&)
{
    return false;
}

}  // namespace Sonvia::StandIns
