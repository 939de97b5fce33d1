#pragma once

#include <cstddef>
#include <functional>

class wxDialog;
class wxWindow;
class wxDropSource;
class wxMenu;

namespace Sonvia::UI {

// Everything of the program that runs a loop of its own while it is up:
// message boxes, questions and prompts (boxes), dialogs and choosers,
// popup menus and drags, innermost last. A request to close the program
// ends them all (one left open would keep the program in its loop) and is
// carried out only once none is left, so that the code that showed one has
// returned before any window goes. GUI thread only.
class OpenDialogs {
public:
    enum class Kind {
        Box,     // a message box, question or prompt
        Dialog,  // a dialog or chooser the user works in
        Menu,    // a popup menu: ended as Escape ends it
        Drag,    // a drag with the button held: ended as a cancelled drop
    };

    // Records what is open for the life of the guard.
    class Scope {
    public:
        explicit Scope(wxDialog* dialog, Kind kind = Kind::Box);
        explicit Scope(wxMenu& menu);
        explicit Scope(wxDropSource& drag);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Shows the dialog modally as one of the open dialogs; `show` is the
    // toolkit's ShowModal of its class. While the program is closing nothing
    // is shown and the answer is wxID_CANCEL.
    static int ShowModal(wxDialog& dialog, const std::function<int()>& show, Kind kind = Kind::Dialog);
    // The same for a dialog of the toolkit's own classes.
    static int ShowModal(wxDialog& dialog, Kind kind = Kind::Dialog);

    // Pops the menu up over the window, at the pointer or at (x, y) in the
    // window's coordinates, as one of the open loops; returns once it is
    // closed, the chosen command run. While the program is closing nothing
    // is shown.
    static void PopUpMenu(wxWindow& window, wxMenu& menu, int x = -1, int y = -1);

    // Ends everything recorded, innermost first: a modal dialog with
    // wxID_CANCEL, a popup menu as Escape does, a drag as a cancelled drop.
    static void CancelAll();
    static std::size_t Count();
    static std::size_t CountBoxes();

    // The program was asked to close: every dialog ends and no new one is
    // shown until EndClosing (the close carried out, or refused).
    static void BeginClosing();
    static void EndClosing();
    static bool IsClosing();
};

}  // namespace Sonvia::UI
