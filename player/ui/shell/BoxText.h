#pragma once

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/string.h>

#include <functional>

class wxWindow;

namespace Sonvia::UI {

// The text of a message box, fitted to the screen: the toolkit's box makes
// itself as wide as its longest line and as tall as all its lines (and at
// least two thirds as tall as it is wide), so a long path, address or text
// would make it larger than the screen and cut it off.
class BoxText {
public:
    using Measure = std::function<int(const wxString&)>;

    // Lines at most `width` wide, in the units of the measure, and at most
    // `lines` of them (0: any number).
    struct Room {
        int width = 0;
        int lines = 0;
    };

    // Lines wrap at blanks; a word longer than a line (a path, an address) is
    // broken after its last '/' (or other separator) that fits, else where it
    // must be, never before a mark drawn with the character before it. A text
    // of more lines than the room holds keeps its first and its last lines,
    // with a line between them that tells how much was left out (and
    // `shortened` is set). The time grows with the text, not with its square:
    // each character is measured once on its own, and only the lines made are
    // measured whole.
    static wxString Fitted(const wxString& text, Room room, const Measure& measure, bool* shortened = nullptr);
    static wxString Fitted(const wxString& text, int width, const Measure& measure)
    {
        return Fitted(text, Room{width, 0}, measure);
    }

    // The room for the text of a box over the window (none: on the first
    // display), on the display the window is on: at most half the display's
    // width, no wider than the toolkit's box would wrap it again, and as many
    // lines as leave the box, with `ownLines` more lines of its own (caption,
    // buttons, a field), within the display in both directions. In pixels of
    // the default GUI font.
    static Room RoomFor(const wxWindow* over, int ownLines);
    // A box's text as it shows it: control characters as the log writes them
    // (line feeds, the box's own lines, kept), fitted to the room. A text that
    // had to be shortened is written whole to the log.
    static wxString ForBox(const wxString& text, const wxString& caption, const wxWindow* over, int ownLines);
    // A box's text as it was given: before it was fitted, for a FittedMessageBox.
    static wxString WholeMessage(const wxMessageDialogBase& box);
};

// The toolkit's own message box (not the native one: its modal loop can be
// ended from outside) with its text fitted to the screen, and kept on the
// screen when it is shown. Escape and the close box answer No on a question
// without Cancel (the toolkit would take them as its first button, Yes), and
// Cancel where there is one. Return presses the default button: Yes, unless
// the style holds wxNO_DEFAULT, as every question whose Yes deletes or loses
// something does.
class FittedMessageBox : public wxGenericMessageDialog {
public:
    FittedMessageBox(wxWindow* parent, const wxString& message, const wxString& caption, long style,
                     const wxPoint& position = wxDefaultPosition);
    // The text as it was given, before it was fitted.
    const wxString& GetWholeMessage() const { return mWhole; }

    bool Show(bool show = true) override;

private:
    wxString mWhole;
};

}  // namespace Sonvia::UI
