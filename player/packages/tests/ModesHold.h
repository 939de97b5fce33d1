#pragma once

#include <linux/capability.h>

namespace Sonvia::Testing {

// While it lives, file modes hold for the thread that made it as they hold
// for a user who is not root: a read-only folder refuses a change. Tests run
// as root too, whose leave to pass over modes is put aside meanwhile (and
// given back after). Nothing changes for the process's other threads.
class ModesHold {
public:
    ModesHold();
    ~ModesHold();
    ModesHold(const ModesHold&) = delete;
    ModesHold& operator=(const ModesHold&) = delete;

private:
    bool mHeld = false;
    __user_cap_data_struct mBefore[2] = {};
};

}  // namespace Sonvia::Testing
