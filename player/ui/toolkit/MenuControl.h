#pragma once

#include "ActionMenu.h"
#include "LabelControl.h"

namespace Sonvia::UI::Controls {

// A label that pops its action menu up right beneath itself, so that a row
// of them acts as a menu bar (pressing on one and sliding along the row opens
// each in turn). While its menu is open it paints in its plain background
// colour. Made by class name ("MenuControl"): construct, then Create.
class MenuControl : public LabelControl {
public:
    MenuControl();
    ~MenuControl() override;

    // Fits the text and adds 10 pixels of width (also to the minimum size).
    void SetText(const wxString& text) override;
    ActionMenu& GetMenu() { return mMenu; }
    // The control whose menu is open now, or null.
    static MenuControl* GetOpenControl() { return sOpen; }
    bool IsPointerOnLabel() const { return mPointerOnLabel; }
    const wxBrush& GetSavedBrush() const { return mSavedBrush; }

    // What the menu's opening and closing do to the label.
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);

private:
    void PopUp();
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureChanged(wxMouseCaptureChangedEvent& event);

    ActionMenu mMenu;
    wxBrush mSavedBrush;
    bool mPointerOnLabel = false;
    static MenuControl* sOpen;

    wxDECLARE_DYNAMIC_CLASS(MenuControl);
    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
