/*
 * Keeps one list of the nested loops now running, so that a close request can end them from
 * outside. A Scope appends an entry before its loop starts and removes it once the loop has
 * returned; ShowModal and PopUpMenu wrap that around the toolkit's call. BeginClosing raises a
 * flag that makes both turn new requests away, then CancelAll ends what is listed.
 */
#include "OpenDialogs.h"

#include "BoxTurns.h"

#include "WindowHelpers.h"

#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace Sonvia::UI {
namespace {

struct Open {
    OpenDialogs::Kind kind;
    const void* guard;
    wxDialog* dialog = nullptr;
    wxMenu* menu = nullptr;
    wxDropSource* drag = nullptr;
};

std::vector<Open>& Dialogs()
{
    static std::vector<Open> dialogs;
    return dialogs;
}

bool gClosing = false;

}  // namespace

// The kind must be Box or Dialog here: for Menu or Drag, CancelAll would read a pointer this entry
// leaves null.
OpenDialogs::Scope::Scope(wxDialog* dialog, Kind kind)
{
    Open open{kind, this};
    open.dialog = dialog;
    Dialogs().push_back(open);
}

OpenDialogs::Scope::Scope(wxMenu& menu)
{
    Open open{Kind::Menu, this};
    open.menu = &menu;
    Dialogs().push_back(open);
}

OpenDialogs::Scope::Scope(wxDropSource& drag)
{
    Open open{Kind::Drag, this};
    open.drag = &drag;
    Dialogs().push_back(open);
}

OpenDialogs::Scope::~Scope()
{
    auto& dialogs = Dialogs();
    // Matched by guard instead of popping the back, so scopes may end in any order.
    dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(), [this](const Open& open) { return open.guard == this; }),
                  dialogs.end());
}

int OpenDialogs::ShowModal(wxDialog& dialog, const std::function<int()>& show, Kind kind)
{
    if (gClosing)
        return wxID_CANCEL;
    Helpers::BeforeShowModal();
    Scope open(&dialog, kind);
    return show();
}

int OpenDialogs::ShowModal(wxDialog& dialog, Kind kind)
{
    return ShowModal(dialog, [&dialog] { return dialog.ShowModal(); }, kind);
}

void OpenDialogs::PopUpMenu(wxWindow& window, wxMenu& menu, int x, int y)
{
    if (gClosing)
        return;
    Scope open(menu);
    window.PopupMenu(&menu, x, y);
}

void OpenDialogs::CancelAll()
{
    // Innermost first: an outer loop ends only after the inner ones.
    const std::vector<Open> dialogs = Dialogs();
    // The walk is over a copy, since a Scope that ends during a cancel changes the list itself.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        switch (it->kind) {
        case Kind::Box:
        case Kind::Dialog:
            // The entry exists before show starts the loop, and EndModal is valid just for a
            // dialog that is modal.
            if (it->dialog != nullptr && it->dialog->IsModal())
                it->dialog->EndModal(wxID_CANCEL);
            break;
        case Kind::Menu:
            // What Escape does: the menu hides and the toolkit's popup
            // returns with nothing chosen.
            if (it->menu->m_popupShown && it->menu->m_menu != nullptr)
                gtk_menu_shell_cancel(GTK_MENU_SHELL(it->menu->m_menu));
            break;
        case Kind::Drag:
            // The drop never happens; the toolkit's drag ends as cancelled
            // and gives the pointer back.
            if (it->drag->m_waiting && it->drag->m_dragContext != nullptr)
                gtk_drag_cancel(it->drag->m_dragContext);
            break;
        }
    }
}

std::size_t OpenDialogs::Count()
{
    return Dialogs().size();
}

// A Dialog entry with a Box over it gives Count 2 and CountBoxes 1.
std::size_t OpenDialogs::CountBoxes()
{
    const auto& dialogs = Dialogs();
    return static_cast<std::size_t>(
        std::count_if(dialogs.begin(), dialogs.end(), [](const Open& open) { return open.kind == Kind::Box; }));
}

void OpenDialogs::BeginClosing()
{
    // Set before CancelAll, so code that resumes from a cancelled dialog gets wxID_CANCEL from its
    // next ShowModal.
    gClosing = true;
    BoxTurns::Drop();
    CancelAll();
}

void OpenDialogs::EndClosing()
{
    gClosing = false;
}

bool OpenDialogs::IsClosing()
{
    return gClosing;
}

}  // namespace Sonvia::UI
