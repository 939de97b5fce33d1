#include "OpenDialogs.h"

#include "BoxTurns.h"

#include "WindowHelpers.h"

#include <wx/dialog.h>

#include <algorithm>
#include <vector>

namespace Sonvia::UI {
namespace {

struct Open {
    wxDialog* dialog;
    OpenDialogs::Kind kind;
    const void* guard;
};

std::vector<Open>& Dialogs()
{
    static std::vector<Open> dialogs;
    return dialogs;
}

bool gClosing = false;

}  // namespace

OpenDialogs::Scope::Scope(wxDialog* dialog, Kind kind) : mDialog(dialog)
{
    Dialogs().push_back({dialog, kind, this});
}

OpenDialogs::Scope::~Scope()
{
    auto& dialogs = Dialogs();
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

void OpenDialogs::CancelAll()
{
    // Innermost first: an outer modal loop ends only after the inner ones.
    const std::vector<Open> dialogs = Dialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (it->dialog != nullptr && it->dialog->IsModal())
            it->dialog->EndModal(wxID_CANCEL);
    }
}

std::size_t OpenDialogs::Count()
{
    return Dialogs().size();
}

std::size_t OpenDialogs::CountBoxes()
{
    const auto& dialogs = Dialogs();
    return static_cast<std::size_t>(
        std::count_if(dialogs.begin(), dialogs.end(), [](const Open& open) { return open.kind == Kind::Box; }));
}

void OpenDialogs::BeginClosing()
{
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
