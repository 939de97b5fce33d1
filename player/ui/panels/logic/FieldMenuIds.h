#pragma once

#include <map>
#include <utility>

namespace Sonvia::UI::Panels {

// The menu ids of the tool panel's search-field menu. Field i of task t gets
// ((t & 0xFF) << 8) | (i + 1): the high byte names the task, the low byte
// the field plus one, while that stays a menu id the toolkit takes (below
// 0x7FFF, so tasks 0 to 127 and fields 0 to 254). Any other pair (a plug-in
// task with a larger id, a task with more fields) gets one of the ids the
// formula never gives (a low byte of 0: 256, 512, ... 32512), so two items
// never share an id and a task 256 is never taken for task 0. The ids are
// valid until Clear.
class FieldMenuIds {
public:
    // The largest menu id plus one.
    static constexpr int IdLimit = 0x7FFF;

    // -1 when no id is left for the pair (the field gets no item).
    int Make(int task, int field);
    // The task and field of an id made since the last Clear; false for any
    // other id.
    bool Split(int id, int& task, int& field) const;
    void Clear();

    // The id the formula gives, without recording it.
    static int Encode(int task, int field) { return ((task & 0xFF) << 8) | ((field + 1) & 0xFF); }

private:
    std::map<int, std::pair<int, int>> mIds;
    int mNextSlot = 1;
};

}  // namespace Sonvia::UI::Panels
