#pragma once

#include "api/ICommandGroup.h"
#include "api/IService.h"

namespace Sonvia::StandIns {

// Holds the plug-in service's place ("Plugin Manager") until the real one
// exists: it loads no plug-in and group "pm" executes nothing.
class PluginManagerStandIn : public API::IService, public Services::ICommandGroup {
public:
    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Plugin Manager"; }

    bool ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&) override { return false; }
    bool ExecuteCommand(const std::wstring&, std::map<std::wstring, std::wstring>&) override { return false; }

    void LoadPlugins() {}

    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::StandIns
