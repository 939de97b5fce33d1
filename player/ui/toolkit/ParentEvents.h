#pragma once

class wxMouseEvent;
class wxWindow;

namespace Sonvia::UI::Controls {

// How the picture buttons talk to their parent.

// The parent processes the mouse event at once, with the control's id;
// true when a handler there took it.
bool HandToParent(wxWindow* control, wxMouseEvent& event);
// The parent processes a button-clicked command event with the control's id
// (it travels on upwards like any command event).
void SendButtonClick(wxWindow* control);

}  // namespace Sonvia::UI::Controls
