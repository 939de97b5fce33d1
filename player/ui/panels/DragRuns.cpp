#include "DragRuns.h"

#include "OpenDialogs.h"

namespace Sonvia::UI::Panels {

namespace {

std::function<wxDragResult(wxWindow*, wxDataObject&)>& Handler()
{
    static std::function<wxDragResult(wxWindow*, wxDataObject&)> handler;
    return handler;
}

}  // namespace

wxDragResult RunDrag(wxWindow* source, wxDataObject& data)
{
    if (Handler())
        return Handler()(source, data);
    // A program that is closing starts no drag.
    if (OpenDialogs::IsClosing())
        return wxDragCancel;
    wxDropSource drag(data, source);
    // The drag runs a loop of its own, which a close ends as a cancelled drop.
    OpenDialogs::Scope open(drag);
    return drag.DoDragDrop(wxDrag_AllowMove);
}

void SetDragHandler(std::function<wxDragResult(wxWindow*, wxDataObject&)> handler)
{
    Handler() = std::move(handler);
}

}  // namespace Sonvia::UI::Panels
