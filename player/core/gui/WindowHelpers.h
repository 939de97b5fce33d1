#pragma once

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

namespace Sonvia::Helpers {

// Gives the window its font again at this point size.
void SetFontPointSize(wxWindow* window, int size);
// Sets (on) or clears the flag bits of the window's style; null is ignored.
void SetWindowStyleBit(wxWindow* window, long flag, bool on);
// Called right before every modal message box and text prompt.
void BeforeShowModal();
// Draws the label into the rectangle (DrawLabel, no bitmap, the alignment),
// shortened with "..." when it does not fit; true when it was shortened.
bool DrawEllipsizedLabel(wxDC& dc, const wxRect& rect, const wxString& text, int alignment);
// The window of a native control: on this toolkit the control is its own
// window.
wxWindow* WindowFromNativeControl(wxWindow* control, wxWindow* parent);
// Nothing to destroy: no wrapper windows are made.
void DestroyNativeControlWindows();

}  // namespace Sonvia::Helpers
