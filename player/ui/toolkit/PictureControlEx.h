#pragma once

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/control.h>

class wxDC;

namespace Sonvia::UI::Controls {

// The program's main button: a bitmap with an optional text left of it (0),
// right of it (512), below it (1024) or over it (2304). Its look follows the
// pointer (hover bitmap, text colour and background), a press (pressed
// bitmap), selection (selected colour with a dark blue outline) and
// disabling (disabled bitmap). It sizes itself to its content unless
// AutoSize is off, when it keeps its size and shortens the text with "...".
//
// A press and a release inside are handed to the parent (with the control's
// id): on a CustomToolBar the release becomes a menu command. When the
// parent does not handle the release, a button-clicked command event with
// the control's id goes to the parent. Leaving with the button held drops
// the pressed look; a release outside clicks nothing; coming back while a
// picture button is still held shows it pressed again.
class PictureControlEx : public wxControl {
public:
    PictureControlEx(wxWindow* parent, wxWindowID id, int textPosition);

    // Sets the text, then fits the control to its content.
    void SetLabel(const wxString& text) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    virtual wxBitmap GetBitmap() const { return NormalBitmap; }
    // Sets the bitmap, fits the control to its content and repaints.
    virtual void SetBitmap(const wxBitmap& bitmap);
    virtual wxBitmap GetDisabledBitmap() const { return DisabledBitmap; }
    virtual void SetDisabledBitmap(const wxBitmap& bitmap);
    virtual wxBitmap GetSelectedBitmap() const { return SelectedBitmap; }
    virtual void SetSelectedBitmap(const wxBitmap& bitmap);
    virtual wxBitmap GetPressedBitmap() const { return PressedBitmap; }
    virtual void SetPressedBitmap(const wxBitmap& bitmap);
    virtual wxBitmap GetHoverBitmap() const { return HoverBitmap; }
    virtual void SetHoverBitmap(const wxBitmap& bitmap);
    virtual wxString GetText() const { return Text; }
    virtual void SetTextPosition(int position);
    int GetTextPosition() const { return TextPosition; }
    // Only stores the flag.
    virtual void SetAutoSize(bool autoSize) { AutoSize = autoSize; }
    virtual bool GetAutoSize() const { return AutoSize; }
    virtual void SetBackgroundBrush(const wxBrush& brush) { Brush = brush; }
    virtual const wxBrush& GetBackgroundBrush() const { return Brush; }
    virtual void SetMargin(int margin);
    int GetMargin() const { return Margin; }
    virtual void SetHoverColour(const wxColour& colour) { HoverColour = colour; }
    virtual void SetHoverBackgroundColour(const wxColour& colour) { HoverBackColour = colour; }
    virtual wxColour GetHoverColour() const { return HoverColour; }
    virtual void SetSelected(bool selected);
    bool IsSelected() const { return Selected; }

    bool IsPressed() const { return Pressed; }
    bool IsHover() const { return Hover; }
    const wxColour& GetTextColour() const { return TextColour; }
    const wxColour& GetCurrentBackColour() const { return CurrentBackColour; }
    // True from a press on any picture button to the next release or double
    // click seen on any of them.
    static bool IsButtonDown() { return ButtonDown; }

    // Sizes the control to its bitmap and text (only with AutoSize).
    void FitToContent();

    virtual void Draw(wxDC& dc);
    bool AcceptsFocus() const override { return false; }

    // Outline of a selected control.
    static const wxColour SelectedOutline;

protected:
    wxSize DoGetBestSize() const override;
    void DrawBackground(wxDC& dc);
    void DrawBitmap(wxDC& dc);
    void DrawLabel(wxDC& dc);

    wxBrush Brush;
    wxString Text;
    int TextPosition;
    int Margin = 0;
    wxBitmap NormalBitmap;
    wxBitmap DisabledBitmap;
    wxBitmap PressedBitmap;
    wxBitmap SelectedBitmap;
    wxBitmap HoverBitmap;
    wxColour HoverColour;
    wxColour HoverBackColour;
    wxColour TextColour;
    wxColour CurrentBackColour;
    wxColour SelectedColour;
    bool Selected = false;
    bool AutoSize = true;
    bool Pressed = false;
    bool Hover = false;

    static bool ButtonDown;

private:
    void OnMouse(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouseCaptureChanged(wxMouseCaptureChangedEvent& event);
    void ApplyBackgroundRule(bool entered);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
