#pragma once

#include <wx/brush.h>
#include <wx/control.h>

class wxDC;

namespace Sonvia::UI::Controls {

// One line of text that the control draws itself, on the interface's
// background colour or on a tiled bar brush, placed by its alignment words
// and shortened with "..." when the control is too narrow. A left press on
// it is also handed to the parent, so a click on a label reaches the panel
// or bar that holds it.
//
// Owner-drawn on a plain control (a native label gets no paint or mouse
// events on this toolkit). SetText grows the label to fit and never shrinks
// it; it does not repaint: owners refresh.
class LabelControl : public wxControl {
public:
    // Two-step creation (MenuControl is made by class name).
    LabelControl();
    LabelControl(wxWindow* parent, wxWindowID id, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, long style = 0);

    virtual bool IsTransparent() const { return Transparent; }
    // Whether the background counts as transparent to the toolkit (not the
    // window's opacity, which wxWindow::SetTransparent sets).
    virtual void SetTransparentBackground(bool transparent) { Transparent = transparent; }
    // 0x900 centres the text vertically, 0x400 puts it at the bottom, any
    // other word at the top.
    virtual void SetVerticalAlignment(int alignment) { VerticalAlignment = alignment; }
    // 0x900 centres the text, 0x200 puts it at the right, any other word at
    // the left (0x100 too).
    virtual void SetHorizontalAlignment(int alignment) { HorizontalAlignment = alignment; }
    virtual void SetText(const wxString& text);
    const wxString& GetText() const { return Text; }
    // Grows the control to the text's extent in its font (never below its
    // minimum size) and makes that its minimum size.
    void FitToText();
    void SetBackgroundBrush(const wxBrush& brush) { BackgroundBrush = brush; }
    const wxBrush& GetBackgroundBrush() const { return BackgroundBrush; }

    // Paints the whole control onto the context as it appears.
    virtual void Draw(wxDC& dc);

    bool HasTransparentBackground() override { return Transparent; }
    bool AcceptsFocus() const override { return false; }

    // Owners may assign these directly.
    wxBrush BackgroundBrush;
    int HorizontalAlignment = 0;

protected:
    void DrawBackground(wxDC& dc);

    bool Transparent = true;
    int VerticalAlignment = 0x900;
    wxString Text;

private:
    void Init();
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
