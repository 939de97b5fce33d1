#pragma once

#include "api/ICommandGroup.h"
#include "api/IService.h"

#include <string>

namespace Sonvia::StandIns {

// Holds the engine service's place ("Audio Engine") until the real one
// exists: it connects to the audio engine through the flat API with the path
// manager's log and temporary folders (so the log service can open the
// engine's "app" logger) and disconnects at Close, and registers group "ae",
// which executes nothing yet.
class EngineServiceStandIn : public API::IService, public Services::ICommandGroup {
public:
    explicit EngineServiceStandIn(const std::wstring& executableFolder);
    ~EngineServiceStandIn() override;

    // Throws AudioException with the engine's error when it cannot connect.
    void Initialize() override;
    void Close() override;
    const char* GetName() override { return "Audio Engine"; }

    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override;
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) override;

    SONVIA_RESERVED_SLOTS

private:
    std::wstring mExecutableFolder;
    bool mConnected = false;
};

}  // namespace Sonvia::StandIns
