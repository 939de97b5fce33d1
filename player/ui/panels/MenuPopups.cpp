/*
 * Shows a popup menu through the installed handler if there is one, otherwise through OpenDialogs.
 */
#include "MenuPopups.h"

#include "OpenDialogs.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace Sonvia::UI::Panels {

namespace {

std::function<void(wxWindow*, wxMenu&)>& Handler()
{
    static std::function<void(wxWindow*, wxMenu&)> handler;
    return handler;
}

}  // namespace

void PopUpMenu(wxWindow* window, wxMenu& menu)
{
    // The handler comes first and is called even for a null window, which the real popup skips.
    if (Handler())
        Handler()(window, menu);
    else if (window != nullptr)
        OpenDialogs::PopUpMenu(*window, menu);
}

void SetPopUpHandler(std::function<void(wxWindow*, wxMenu&)> handler)
{
    Handler() = std::move(handler);
}

}  // namespace Sonvia::UI::Panels
