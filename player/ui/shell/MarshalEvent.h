#pragma once

#include <wx/event.h>

namespace Sonvia::UI {

// The main window's own command event: open requests of the application's
// open hooks (integer value 101, the path as its string) and handler calls
// carried over from other threads (value 102, the request number as its
// extra long). Window id 0.
wxDECLARE_EVENT(MarshalEventType, wxCommandEvent);

constexpr int OpenRequestValue = 101;
constexpr int MarshalRequestValue = 102;

}  // namespace Sonvia::UI
