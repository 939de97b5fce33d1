/*
 * Plays a real pointer click at a client-area point, moving there before pressing.
 */
#include "ToolkitTesting.h"

#include <wx/uiaction.h>

namespace Sonvia::Testing {

void ClickAt(wxWindow* window, const wxPoint& point, int button)
{
    // The simulator works in screen coordinates.
    const wxPoint screen = window->ClientToScreen(point);
    wxUIActionSimulator pointer;
    pointer.MouseMove(screen);
    pointer.MouseClick(button);
}

}  // namespace Sonvia::Testing
