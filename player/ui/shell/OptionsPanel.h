#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/string.h>

namespace Sonvia::UI {

// The base of every page of the options dialog: a borderless panel made on
// the dialog. The dialog builds a page once when it adds it (CreateControls),
// tells it when it is shown, and on OK or Cancel calls OnOK or OnCancel on
// every page, saying which one is shown; after OK the options file is saved.
// It asks each page for the title and icon of its button. The base's
// operations do nothing.
class OptionsPanel : public wxPanel {
public:
    explicit OptionsPanel(wxWindow* parent);
    ~OptionsPanel() override;

    // Builds the page's controls; once, when the dialog adds the page.
    virtual void CreateControls();
    // A hook nobody calls; pages leave it empty.
    virtual void OnControlsCreated();
    // The page becomes the one shown.
    virtual void OnPageShown();
    // OK: hand the page's choices to the services (before the options are saved).
    virtual void OnOK(bool isCurrentPage);
    // What OnOK does, for the page's own use.
    virtual void Apply();
    // Cancel, Escape or the close box.
    virtual void OnCancel(bool isCurrentPage);
    // Shows the services' values again.
    virtual void LoadOptions();
    // The label of the page's button.
    virtual wxString GetTitle() const = 0;
    // The picture of the page's button; none by default.
    virtual wxBitmap GetIcon() const;
    // The same picture again (nothing asks for it).
    virtual wxBitmap GetSmallIcon() const;
};

}  // namespace Sonvia::UI
