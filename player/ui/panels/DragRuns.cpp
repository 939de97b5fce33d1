#include "DragRuns.h"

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
    return drag.DoDragDrop(wxDrag_AllowMove);
}

void SetDragHandler(std::function<wxDragResult(wxWindow*, wxDataObject&)> handler)
{
    Handler() = std::move(handler);
}

}  // namespace Sonvia::UI::Panels
