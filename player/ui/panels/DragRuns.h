#pragma once

#include <wx/dnd.h>

#include <functional>

namespace Sonvia::UI::Panels {

// Runs a drag of the data out of a window (modal: it returns when the drag
// has ended), moving allowed; the drag's result. A test installs a handler
// that stands in for the user's drag (null puts the real one back).
wxDragResult RunDrag(wxWindow* source, wxDataObject& data);
void SetDragHandler(std::function<wxDragResult(wxWindow*, wxDataObject&)> handler);

}  // namespace Sonvia::UI::Panels
