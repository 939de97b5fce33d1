#include "OpenRequests.h"

#include "MarshalEvent.h"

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
    if (gMainWindow == nullptr) {
        Pending().Add(pathOrAddress);
        return;
    }
    auto* request = new wxCommandEvent(MarshalEventType, 0);
    request->SetInt(OpenRequestValue);
    request->SetString(pathOrAddress);
    wxQueueEvent(gMainWindow, request);
}

wxArrayString OpenRequests::TakePending()
{
    wxArrayString taken;
    taken.swap(Pending());
    return taken;
}

bool OpenRequests::HasPending()
{
    return !Pending().empty();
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
