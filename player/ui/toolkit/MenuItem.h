#pragma once

#include <wx/menuitem.h>

namespace Sonvia::UI {

// The items of a ContextMenu.
class MenuItem : public wxMenuItem {
public:
    using wxMenuItem::wxMenuItem;
};

}  // namespace Sonvia::UI
