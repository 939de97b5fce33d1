#pragma once

#include "api/IComponent.h"

#include <wx/panel.h>

namespace Sonvia::UI {

namespace Controls {
class TitleControl;
class CustomToolBar;
}  // namespace Controls

// The panel title and the panel tool bar.
using PanelTitle = Controls::TitleControl;
using PanelToolBar = Controls::CustomToolBar;

// The base of every panel: a borderless panel on the interface background
// that is also a component. Its owner constructs it, then calls Initialize
// once (a subclass calls the base first, builds its content and subscribes
// its handlers there), and Close once when it shuts down (a subclass
// unsubscribes, then calls the base). Initialize and Close reach the
// subclass whichever way they are called, also through IComponent.
//
// A button with window id 0 inside the panel stops here: its click does not
// travel on to the panel's parent.
class BasePanel : public wxPanel, public API::IComponent {
public:
    explicit BasePanel(wxWindow* parent);
    ~BasePanel() override;

    void Initialize() override;
    // Closes the window without forcing (a close event to the panel).
    void Close() override;

    virtual int GetPanelFlag();
    virtual void SetPanelFlag(int flag);
    virtual PanelTitle* GetTitle();
    virtual bool HasNoTitle();
    // With true, makes the title ("Untitled") on the first call; false
    // leaves a shown title as it is.
    virtual void ShowTitle(bool show);
    virtual PanelToolBar* GetToolBar();
    virtual bool HasNoToolBar();
    // With true, makes the tool bar on the first call (tiled with the
    // bottom bar brush, as tall as its tile), then shows it; false hides it.
    // The owner adds the tools and places the bar in its sizer.
    virtual void ShowToolBar(bool show);
    // The task whose view this panel is; -1 when none.
    virtual int GetTaskId();
    virtual void SetTaskId(int id);

    SONVIA_RESERVED_SLOTS

protected:
    PanelTitle* Title = nullptr;
    PanelToolBar* ToolBar = nullptr;
    int TaskId = -1;
    int PanelFlag = 0;

private:
    void OnButtonZero(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
