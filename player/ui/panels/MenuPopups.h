#pragma once

#include <functional>

class wxMenu;
class wxWindow;

namespace Sonvia::UI::Panels {

// Pops a menu up over a window at the pointer. Modal on this toolkit: the
// command chosen runs before it returns. A test installs a handler that
// stands in for the user (null puts the real popup back).
void PopUpMenu(wxWindow* window, wxMenu& menu);
void SetPopUpHandler(std::function<void(wxWindow*, wxMenu&)> handler);

}  // namespace Sonvia::UI::Panels
