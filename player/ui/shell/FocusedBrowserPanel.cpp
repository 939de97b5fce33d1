/*
 * Keeps one weak reference, shared by setter and getter, which reads as null once the panel it
 * names is destroyed.
 */
#include "FocusedBrowserPanel.h"

#include <wx/window.h>
#include <wx/weakref.h>

namespace Sonvia::UI {
namespace {

wxWeakRef<wxWindow>& Focused()
{
    static wxWeakRef<wxWindow> panel;
    return panel;
}

}  // namespace

wxWindow* SetFocusedBrowserPanel(wxWindow* panel)
{
    wxWindow* previous = Focused();
    Focused() = panel;
    return previous;
}

wxWindow* GetFocusedBrowserPanel()
{
    return Focused();
}

}  // namespace Sonvia::UI
