#include "WindowHelpers.h"

#include "helpers/EllipsizeText.h"

#include <vector>

namespace Sonvia::Helpers {

void SetFontPointSize(wxWindow* window, int size)
{
    if (window == nullptr)
        return;
    wxFont font = window->GetFont();
    font.SetPointSize(size);
    window->SetFont(font);
}

void SetWindowStyleBit(wxWindow* window, long flag, bool on)
{
    if (window == nullptr)
        return;
    long style = window->GetWindowStyleFlag();
    style = on ? (style | flag) : (style & ~flag);
    window->SetWindowStyleFlag(style);
}

void BeforeShowModal() {}

bool DrawEllipsizedLabel(wxDC& dc, const wxRect& rect, const wxString& text, int alignment)
{
    wxArrayInt widths;
    std::vector<int> extents;
    if (!text.empty() && dc.GetPartialTextExtents(text, widths)) {
        for (size_t i = 0; i < widths.size(); ++i)
            extents.push_back(widths[i]);
    }
    std::wstring shown;
    const bool shortened = EllipsizeText(text.ToStdWstring(), extents, rect.GetWidth(), shown);
    dc.DrawLabel(wxString(shown), wxNullBitmap, rect, alignment, -1);
    return shortened;
}

wxWindow* WindowFromNativeControl(wxWindow* control, wxWindow*)
{
    return control;
}

void DestroyNativeControlWindows() {}

}  // namespace Sonvia::Helpers
