#pragma once

#include "api/IBase.h"

namespace Sonvia::API {

// One menu entry of an action group: a label and an id within the group.
class IAction : public IBase {
public:
    SONVIA_INTERFACE(IID_IAction, IBase)
    // Copies the label (NUL-terminated UTF-8) into the caller's buffer of
    // ActionTextSize bytes and answers the buffer.
    virtual char* GetText(char* buffer) = 0;
    // Copies at most ActionTextSize - 1 bytes of the text in.
    virtual void SetText(const char* text) = 0;
    virtual int GetId() = 0;
};

constexpr int ActionTextSize = 256;
// Reserved ids (and labels) of an action table.
constexpr int ActionSeparatorId = -2;  // "**sep**": a separator line
constexpr int ActionEndId = -1;        // "**end**": the end of the table

}  // namespace Sonvia::API
