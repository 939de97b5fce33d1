#pragma once

#include <wx/brush.h>
#include <wx/panel.h>

namespace Sonvia::UI::StandIns {

// Holds the place of the panel tool bar until the toolkit's CustomToolBar
// exists: a strip tiled with its bar brush, without tools.
class ToolBarStandIn : public wxPanel {
public:
    explicit ToolBarStandIn(wxWindow* parent);

    void SetBarBrush(const wxBrush& brush);
    const wxBrush& GetBarBrush() const { return mBrush; }
    // Where tools put their labels (512: beside the picture).
    void SetToolTextPosition(int position) { mToolTextPosition = position; }
    int GetToolTextPosition() const { return mToolTextPosition; }

private:
    void OnPaint(wxPaintEvent& event);

    wxBrush mBrush;
    int mToolTextPosition = 1024;
};

}  // namespace Sonvia::UI::StandIns
