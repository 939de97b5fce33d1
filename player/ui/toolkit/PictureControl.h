#pragma once

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/control.h>

class wxDC;

namespace Sonvia::UI::Controls {

// A plain picture button: one bitmap centred on a filled background, or the
// pressed bitmap from a press until the release. The press and the release
// are handed to the parent (with the control's id); when the parent does not
// handle the release, a button-clicked command event with the control's id
// goes to the parent instead. Its text is kept but never drawn.
class PictureControl : public wxControl {
public:
    PictureControl(wxWindow* parent, wxWindowID id);

    // Stores the text; nothing shows it.
    void SetLabel(const wxString& text) override;
    virtual wxBitmap GetBitmap() const { return NormalBitmap; }
    virtual void SetBitmap(const wxBitmap& bitmap);
    virtual wxBitmap GetPressedBitmap() const { return PressedBitmap; }
    virtual void SetPressedBitmap(const wxBitmap& bitmap) { PressedBitmap = bitmap; }
    virtual wxString GetText() const { return Text; }

    void SetBackgroundBrush(const wxBrush& brush) { Brush = brush; }
    bool IsPressed() const { return Pressed; }

    virtual void Draw(wxDC& dc);
    bool AcceptsFocus() const override { return false; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnMouse(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);

    wxBrush Brush;
    wxBitmap NormalBitmap;
    wxBitmap PressedBitmap;
    wxString Text;
    bool Pressed = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
