#pragma once

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <map>
#include <set>

class wxDC;

namespace Sonvia::UI::Controls {

class LabelControl;
class PictureControlEx;

// The program's tool bar: a panel that lays its tools out in a box sizer in
// the order they are added, painted with a tiled bar brush or its background
// colour. Tools (picture buttons), labels and any other child window are
// recorded by the window id they had when added; owners address them by id.
//
// A click on a tool reaches the owner as a menu command: the tool hands its
// left-button release to the bar, and the bar has its parent process a
// wxEVT_MENU command event with the tool's id at once. Bind tool handlers
// with menu-command bindings by tool id. No button-clicked event follows.
//
// Set the brush, text position and default border before adding tools:
// they apply to what is added afterwards. SetFont, too, only sets the font
// of later tools and labels.
class CustomToolBar : public wxPanel {
public:
    CustomToolBar(wxWindow* parent, wxWindowID id, int orientation = wxHORIZONTAL);

    // A picture button with the label (shown only with a normal bitmap),
    // bitmaps and hover colours given (null ones count as not given), margin
    // and size (-1 keeps what the tool computed).
    void AddTool(int id, const wxString& label, const wxBitmap& normal, const wxBitmap& pressed = wxNullBitmap,
                 const wxBitmap& disabled = wxNullBitmap, const wxColour& hoverBackColour = wxNullColour,
                 const wxColour& hoverTextColour = wxNullColour, int margin = 0, int width = -1, int height = -1);
    // A text cell at least width x height.
    void AddLabel(int id, const wxString& text, int width = -1, int height = -1);
    // Any child window of the bar; border -1 is the default border.
    void AddControl(wxWindow* window, int proportion = 0, int flag = wxEXPAND | wxTOP | wxBOTTOM, int border = -1);
    // A fixed empty cell of size x size, or with -1 a stretch that takes up
    // all free space (pushing what follows to the far end). No relayout.
    void AddSpacer(int size);

    // The child recorded under the id; null when none.
    wxWindow* GetTool(int id) const;
    void EnableTool(int id, bool enable);
    // Clears the selected look of the selected tool, then selects the tool
    // of that id when there is one (else the selection id stays as it was).
    void SelectTool(int id);
    int GetSelectedTool() const { return SelectedTool; }
    // Shows or hides the tool's sizer item; with relayout lays out at once.
    void ShowTool(int id, bool show, bool relayout = true);
    void ShowControl(wxWindow* window, bool show, bool relayout = true);
    // A new normal bitmap; the tool keeps its size.
    void SetToolBitmap(int id, const wxBitmap& bitmap);
    void SetToolLabel(int id, const wxString& text);
    void SetToolTip(int id, const wxString& text);
    using wxWindow::SetToolTip;

    // Shows or hides the bar with its tools (those hidden with ShowTool stay
    // hidden).
    bool Show(bool show = true) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    // Only the font of tools and labels added later.
    bool SetFont(const wxFont& font) override;

    void SetBackgroundBrush(const wxBrush& brush);
    const wxBrush& GetBackgroundBrush() const { return BarBrush; }
    // Same as SetBackgroundBrush (the name the base panel uses).
    void SetBarBrush(const wxBrush& brush) { SetBackgroundBrush(brush); }
    const wxBrush& GetBarBrush() const { return BarBrush; }
    void SetToolTextPosition(int position) { ToolTextPosition = position; }
    int GetToolTextPosition() const { return ToolTextPosition; }
    void SetDefaultBorder(int border) { DefaultBorder = border; }
    // (wxWindow::GetDefaultBorder is the window border style.)
    int GetDefaultToolBorder() const { return DefaultBorder; }
    const wxFont& GetBarFont() const { return BarFont; }
    wxBoxSizer* GetBarSizer() const { return Sizer; }

    virtual void DrawBackground(wxDC& dc);

private:
    void OnMouse(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);

    wxBoxSizer* Sizer = nullptr;
    std::map<int, wxWindow*> Tools;
    std::set<wxWindow*> HiddenByOwner;
    wxBrush BarBrush;
    wxFont BarFont;
    int ToolTextPosition = 1024;
    int SelectedTool = -1;
    int DefaultBorder = 0;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
