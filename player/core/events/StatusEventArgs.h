#pragma once

#include "events/EventArgs.h"

#include <string>

namespace Sonvia {

// Argument of the status manager's StatusChanged event.
class StatusEventArgs : public EventArgs {
public:
    enum Kind : int {
        StatusText = 0,  // show on the status line (empty clears it)
        Message = 1,     // a message box with OK
        Error = 2,       // an error box with OK
        Question = 3,    // ask yes or no; set Result (1 yes)
        Prompt = 4,      // ask for a line of text; set Reply (empty when cancelled)
    };

    StatusEventArgs(const std::wstring& text, int kind) : Text(text), Kind(kind) {}

    std::wstring Text;
    int Kind;
    // A question whose Yes deletes or loses something, or runs what a page
    // asked for: No is the button Return presses.
    bool NoByDefault = false;
    int Result = 0;
    std::wstring Reply;
};

}  // namespace Sonvia
