#pragma once

#include "OpenDialogs.h"

#include <wx/dirdlg.h>

namespace Sonvia::UI::Panels {

// The system's folder dialog, whose choice can also be given without
// showing it; one of the OpenDialogs while shown (see FileChoiceDialog).
class FolderChoiceDialog : public wxDirDialog {
public:
    FolderChoiceDialog(wxWindow* parent, const wxString& message, const wxString& folder)
        : wxDirDialog(parent, message, folder, 0), mStartFolder(folder)
    {
    }

    int ShowModal() override
    {
        return OpenDialogs::ShowModal(*this, [this] { return wxDirDialog::ShowModal(); });
    }

    // The folder it opens at.
    const wxString& GetStartFolder() const { return mStartFolder; }

    void Answer(const wxString& path) { mAnswer = path; }

    wxString GetPath() const override { return mAnswer.empty() ? wxDirDialog::GetPath() : mAnswer; }

private:
    wxString mStartFolder;
    wxString mAnswer;
};

}  // namespace Sonvia::UI::Panels
