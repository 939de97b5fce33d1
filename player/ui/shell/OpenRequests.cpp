/*
 * A first-in, first-out queue: Open adds at the end and wakes idle processing, TakeNext removes
 * from the front.
 */
#include "OpenRequests.h"

#include <wx/app.h>

namespace Sonvia::UI {
namespace {

wxEvtHandler* gMainWindow = nullptr;

wxArrayString& Pending()
{
    static wxArrayString pending;
    return pending;
}

}  // namespace

void OpenRequests::Open(const wxString& pathOrAddress)
{
    // Held even with no window registered, so an early request waits for one.
    Pending().Add(pathOrAddress);
    // The window takes it at its next idle time.
    if (gMainWindow != nullptr)
        wxWakeUpIdle();
}

wxString OpenRequests::TakeNext()
{
    // A held empty string gives the same result; HasPending tells the two apart.
    if (Pending().empty())
        return wxString();
    const wxString next = Pending()[0];
    Pending().RemoveAt(0);
    return next;
}

bool OpenRequests::HasPending()
{
    return !Pending().empty();
}

void OpenRequests::Drop()
{
    Pending().Clear();
}

void OpenRequests::SetMainWindow(wxEvtHandler* window)
{
    gMainWindow = window;
}

wxEvtHandler* OpenRequests::GetMainWindow()
{
    return gMainWindow;
}

}  // namespace Sonvia::UI
