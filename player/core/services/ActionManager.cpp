/*
 * Keeps the list of action groups with their origins, announces new ones and finds them by name;
 * it does not own the groups, so an owner that goes first must unregister.
 */
#include "services/ActionManager.h"

#include "events/ActionEventArgs.h"
#include "helpers/Utf8Text.h"

#include <algorithm>
#include <cstring>

namespace Sonvia::Services {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() = default;

void ActionManager::RegisterActionGroup(API::IActionGroup* group)
{
    if (group == nullptr)
        return;
    mGroups.push_back(group);
    mOrigins[group] = mPluginSource ? mPluginSource() : nullptr;
    // Fired last, so a listener already finds the group and its origin here.
    ActionEventArgs args(group);
    ActionGroupRegistered.Fire(&args, false);
}

void ActionManager::UnregisterActionGroup(API::IActionGroup* group)
{
    mGroups.erase(std::remove(mGroups.begin(), mGroups.end(), group), mGroups.end());
    mOrigins.erase(group);
}

void ActionManager::Close()
{
    mGroups.clear();
}

API::IActionGroup* ActionManager::FindActionGroup(const std::wstring& name)
{
    for (API::IActionGroup* group : mGroups) {
        char buffer[API::ActionTextSize] = {};
        // The zeroed buffer and the NUL forced into its last byte keep the read below within
        // bounds. A name that is not valid UTF-8 matches nothing.
        group->GetName(buffer);
        buffer[sizeof buffer - 1] = '\0';
        std::wstring groupName;
        if (Helpers::TryFromUtf8(std::string(buffer, strnlen(buffer, sizeof buffer)), groupName) && groupName == name)
            return group;
    }
    return nullptr;
}

API::IPlugin* ActionManager::GetOrigin(API::IActionGroup* group) const
{
    const auto found = mOrigins.find(group);
    return found != mOrigins.end() ? found->second : nullptr;
}

}  // namespace Sonvia::Services
