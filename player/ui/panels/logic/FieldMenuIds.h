#pragma once

#include <map>
#include <utility>

namespace Sonvia::UI::Panels {

// The menu ids of the tool panel's search-field menu. Field i of task t gets
// ((t & 0xFF) << 8) | (i + 1) while t lies in 0..255 and i in 0..254: the
// high byte names the task, the low byte the field plus one. Any other pair
// (a plug-in task with a larger id, a task with more fields) gets an id of
// its own from FirstTableId up, so two items never share an id and a task
// 256 is never taken for task 0. The ids are valid until Clear.
class FieldMenuIds {
public:
    static constexpr int FirstTableId = 0x10000;

    int Make(int task, int field);
    // The task and field of an id made since the last Clear; false for any
    // other id.
    bool Split(int id, int& task, int& field) const;
    void Clear();

    // The id the formula gives, without recording it.
    static int Encode(int task, int field) { return ((task & 0xFF) << 8) | ((field + 1) & 0xFF); }

private:
    std::map<int, std::pair<int, int>> mIds;
    int mNextTableId = FirstTableId;
};

}  // namespace Sonvia::UI::Panels
