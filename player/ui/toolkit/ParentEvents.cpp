/*
 * Forwards a control's mouse events and clicks synchronously to its parent's event handler;
 * without a parent nothing is sent, and HandToParent reports the event as unhandled.
 */
#include "ParentEvents.h"

#include <wx/event.h>
#include <wx/window.h>

namespace Sonvia::UI::Controls {

bool HandToParent(wxWindow* control, wxMouseEvent& event)
{
    wxWindow* parent = control->GetParent();
    if (parent == nullptr)
        return false;
    // Changes the caller's own event, which keeps this id afterwards.
    event.SetId(control->GetId());
    return parent->GetEventHandler()->ProcessEvent(event);
}

void SendButtonClick(wxWindow* control)
{
    wxWindow* parent = control->GetParent();
    if (parent == nullptr)
        return;
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    parent->GetEventHandler()->ProcessEvent(click);
}

}  // namespace Sonvia::UI::Controls
