#include "OpenDialogs.h"

#include <wx/dialog.h>

#include <algorithm>
#include <vector>

namespace Sonvia::UI {
namespace {

std::vector<wxDialog*>& Dialogs()
{
    static std::vector<wxDialog*> dialogs;
    return dialogs;
}

}  // namespace

OpenDialogs::Scope::Scope(wxDialog* dialog) : mDialog(dialog)
{
    Dialogs().push_back(mDialog);
}

OpenDialogs::Scope::~Scope()
{
    auto& dialogs = Dialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), mDialog), dialogs.end());
}

void OpenDialogs::CancelAll()
{
    // Innermost first: an outer modal loop ends only after the inner ones.
    const std::vector<wxDialog*> dialogs = Dialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if ((*it)->IsModal())
            (*it)->EndModal(wxID_CANCEL);
    }
}

std::size_t OpenDialogs::Count()
{
    return Dialogs().size();
}

}  // namespace Sonvia::UI
