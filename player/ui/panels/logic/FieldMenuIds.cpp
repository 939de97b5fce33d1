/*
 * Hands out menu ids and remembers which (task, field) pair each stands for, so Split looks pairs
 * up in mIds instead of decoding the id's bits.
 */
#include "FieldMenuIds.h"

namespace Sonvia::UI::Panels {

int FieldMenuIds::Make(int task, int field)
{
    // Task 127 with field 254 encodes to 0x7FFF, which equals IdLimit, so that pair takes a slot
    // id.
    const bool fits = task >= 0 && task <= 0xFF && field >= 0 && field < 0xFF && Encode(task, field) < IdLimit;
    int id;
    if (fits) {
        id = Encode(task, field);
    } else {
        // A pair that already holds a slot id gets it back, so repeated calls use up no further
        // slots.
        for (const auto& [known, pair] : mIds) {
            if ((known & 0xFF) == 0 && pair == std::make_pair(task, field))
                return known;
        }
        id = mNextSlot << 8;
        if (id >= IdLimit)
            return -1;
        ++mNextSlot;
    }
    mIds[id] = {task, field};
    return id;
}

bool FieldMenuIds::Split(int id, int& task, int& field) const
{
    const auto found = mIds.find(id);
    if (found == mIds.end())
        return false;
    task = found->second.first;
    field = found->second.second;
    return true;
}

void FieldMenuIds::Clear()
{
    mIds.clear();
    mNextSlot = 1;
}

}  // namespace Sonvia::UI::Panels
