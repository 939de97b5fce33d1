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
    wxDropSource drag(data, source);
    // The drag runs a loop of its own; a close waits for its end.
    OpenDialogs::Scope open(nullptr, OpenDialogs::Kind::Loop);
    return drag.DoDragDrop(wxDrag_AllowMove);
}

void SetDragHandler(std::function<wxDragResult(wxWindow*, wxDataObject&)> handler)
{
    Handler() = std::move(handler);
}

}  // namespace Sonvia::UI::Panels
