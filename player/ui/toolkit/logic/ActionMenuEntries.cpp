/*
 * Walks an action group in index order and describes each item as plain data, registering ordinary
 * actions in the shared id table on the way. Null actions leave no entry.
 */
#include "ActionMenuEntries.h"

#include "ActionMenuIds.h"
#include "ActionText.h"

#include "api/IActionGroup.h"

namespace Sonvia::UI {

std::vector<ActionMenuEntry> BuildActionMenuEntries(API::IActionGroup& group, int ownerIndex, ActionMenuIds& ids)
{
    std::vector<ActionMenuEntry> entries;
    const int count = group.GetCount();
    for (int i = 0; i < count; ++i) {
        API::IAction* action = group.GetAction(i);
        if (action == nullptr)
            continue;
        ActionMenuEntry entry;
        entry.actionId = action->GetId();
        // Handled before the text is read and an id is taken, so a separator keeps menu id 0 and
        // empty text.
        if (entry.actionId == API::ActionSeparatorId) {
            entry.kind = ActionMenuEntry::Kind::Separator;
            entries.push_back(entry);
            continue;
        }
        entry.text = ReadActionText(*action);
        // These two use nothing from the counter and get no word in the table.
        if (entry.actionId == ActionMenuIds::AboutAction || entry.actionId == ActionMenuIds::PreferencesAction) {
            entry.kind = ActionMenuEntry::Kind::Standard;
            entry.menuId = entry.actionId;
        } else {
            // Each call takes a new id, so building the same group twice gives its actions
            // different menu ids.
            entry.menuId = ids.Allocate(entry.actionId, ownerIndex);
            entry.kind = group.GetCheckState(entry.actionId) != 0 ? ActionMenuEntry::Kind::Check
                                                                 : ActionMenuEntry::Kind::Plain;
        }
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace Sonvia::UI
