#pragma once

#include "api/IAction.h"

namespace Sonvia::API {

// One record of an action table: a label of at most ActionTextSize - 1 bytes
// and an id. Tables are static arrays ended by Action("**end**", ActionEndId);
// groups hand out pointers into them.
class Action : public IAction {
public:
    Action();
    Action(const char* text, int id);

    char* GetText(char* buffer) override;
    void SetText(const char* text) override;
    int GetId() override { return mId; }

    // The label inside the record.
    const char* Text() const { return mText; }

    SONVIA_RESERVED_SLOTS

private:
    char mText[ActionTextSize];
    int mId;
};

}  // namespace Sonvia::API
