#pragma once

#include "api/IAction.h"

namespace Sonvia::API {

// A named table of actions contributed to the menus by a panel, a service or
// a plug-in.
class IActionGroup : public IBase {
public:
    SONVIA_INTERFACE(IID_IActionGroup, IBase)
    // Copies the group's name (NUL-terminated UTF-8) into the caller's buffer
    // of ActionTextSize bytes.
    virtual void GetName(char* buffer) = 0;
    // Entries before the "**end**" record, separators counted.
    virtual int GetCount() = 0;
    // The entry at that position.
    virtual IAction* GetAction(int index) = 0;
    // Runs an action. The program's groups and menus identify actions by their
    // id; the "ExecuteAction" text command passes its number through.
    virtual void Execute(int action) = 0;
    virtual bool IsEnabled(int action) = 0;
    // 0 no check mark, 1 checked, anything else unchecked.
    virtual int GetCheckState(int action) = 0;
    // The position of the action with that id, -1 when none has it.
    virtual int FindAction(int id) = 0;
};

}  // namespace Sonvia::API
