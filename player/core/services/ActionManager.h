#pragma once

#include "api/IActionManager.h"
#include "api/IPlugin.h"
#include "api/IService.h"
#include "events/SnEvent.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Sonvia::Services {

// The action groups that panels, services and plug-ins contribute to the
// menus, in registration order, each with the plug-in that registered it
// (null for the program's own). GUI thread only.
class ActionManager : public API::IActionManager, public API::IService {
public:
    // Who is registering now: the plug-in whose initialisation runs, else null.
    // The plug-in manager installs it.
    using PluginSource = std::function<API::IPlugin*()>;

    ActionManager();
    ~ActionManager() override;

    // Appends the group (held twice when registered twice), notes its origin
    // and fires ActionGroupRegistered at once on this thread.
    void RegisterActionGroup(API::IActionGroup* group) override;
    void ReservedActionSlot() override {}

    // Takes back every registration of the group and its origin, for a group
    // whose owner goes before the manager does.
    void UnregisterActionGroup(API::IActionGroup* group);

    void Initialize() override {}
    // Forgets the groups (the origins stay).
    void Close() override;
    const char* GetName() override { return "Action Manager"; }

    // The first group, in registration order, whose name is exactly this
    // (letter case counts); null when none.
    API::IActionGroup* FindActionGroup(const std::wstring& name);
    const std::vector<API::IActionGroup*>& GetGroups() const { return mGroups; }
    // The plug-in that registered the group; null for the program's own.
    API::IPlugin* GetOrigin(API::IActionGroup* group) const;
    void SetPluginSource(PluginSource source) { mPluginSource = std::move(source); }

    SONVIA_RESERVED_SLOTS

    // ActionEventArgs.
    SnEvent ActionGroupRegistered;

private:
    std::vector<API::IActionGroup*> mGroups;
    std::map<API::IActionGroup*, API::IPlugin*> mOrigins;
    PluginSource mPluginSource;
};

}  // namespace Sonvia::Services
