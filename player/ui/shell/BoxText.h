#pragma once

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/string.h>

#include <functional>

class wxWindow;

namespace Sonvia::UI {

// The text of a message box, fitted to a width: the toolkit's box makes
// itself as wide as its longest line, so a long path or address would make
// it wider than the screen and cut it off.
class BoxText {
public:
    // Lines wrap at blanks; a word longer than a line (a path, an address) is
    // broken after its last '/' (or other separator) that fits, else where it
    // must be. `measure` gives a text's width in the units of `width`.
    static wxString Fitted(const wxString& text, int width, const std::function<int(const wxString&)>& measure);
    // For a box: at most half the width of the display it is on, measured in
    // the box's font.
    static wxString Fitted(const wxString& text, wxWindow& box);
    // A box's text as it was given: before it was fitted, for a FittedMessageBox.
    static wxString WholeMessage(const wxMessageDialogBase& box);
};

// The toolkit's own message box (not the native one: its modal loop can be
// ended from outside) with its text fitted to the screen. Escape and the
// close box answer No on a question without Cancel (the toolkit would take
// them as its first button, Yes), and Cancel where there is one.
class FittedMessageBox : public wxGenericMessageDialog {
public:
    FittedMessageBox(wxWindow* parent, const wxString& message, const wxString& caption, long style,
                     const wxPoint& position = wxDefaultPosition);
    // The text as it was given, before it was fitted.
    const wxString& GetWholeMessage() const { return mWhole; }

private:
    wxString mWhole;
};

}  // namespace Sonvia::UI
