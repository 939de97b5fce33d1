/*
 * Hands out menu ids and keeps a packed word for each, so that a selected id leads back to its
 * action and owner.
 */
#include "ActionMenuIds.h"

namespace Sonvia::UI {

ActionMenuIds& ActionMenuIds::Get()
{
    static ActionMenuIds ids;
    return ids;
}

int ActionMenuIds::Allocate(int actionId, int ownerIndex)
{
    const int id = mNextId++;
    mWords[id] = MakeWord(actionId, ownerIndex);
    return id;
}

bool ActionMenuIds::Find(int menuId, std::uint32_t& word) const
{
    const auto found = mWords.find(menuId);
    if (found == mWords.end())
        return false;
    word = found->second;
    return true;
}

std::uint32_t ActionMenuIds::MakeWord(int actionId, int ownerIndex)
{
    // Action 5001 with owner 2 gives 0x13890002. The mask keeps a negative owner out of the action
    // bits: -1 is stored as 0xFFFF and reads back as 65535.
    return (static_cast<std::uint32_t>(actionId) << 16) | (static_cast<std::uint32_t>(ownerIndex) & 0xFFFFu);
}

}  // namespace Sonvia::UI
