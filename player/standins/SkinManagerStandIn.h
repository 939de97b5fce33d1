#pragma once

#include "api/ICommandGroup.h"
#include "api/IService.h"

#include <string>

namespace Sonvia::StandIns {

// Holds the Echoverse service's place ("Echoverse Manager") until the real
// one exists: group "ev" executes nothing, and loading a package reports that
// packages cannot be loaded yet.
class SkinManagerStandIn : public API::IService, public Services::ICommandGroup {
public:
    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Echoverse Manager"; }

    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override;
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) override;

    // Throws SkinException.
    void LoadSkin(const std::wstring& path, bool checkChanges, bool queueLiveStream);

    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::StandIns
