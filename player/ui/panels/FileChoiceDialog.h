#pragma once

#include "OpenDialogs.h"

#include <wx/filedlg.h>

namespace Sonvia::UI::Panels {

// The system's file dialog, whose choice can also be given without showing
// it: a modal-dialog hook that answers it (as the tests do) sets the chosen
// paths with Answer before returning wxID_OK. While it is shown modally it
// is one of the OpenDialogs, so that a request to close the program ends it.
class FileChoiceDialog : public wxFileDialog {
public:
    FileChoiceDialog(wxWindow* parent, const wxString& message, const wxString& folder, const wxString& wildcard,
                     long style)
        : wxFileDialog(parent, message, folder, wxString(), wildcard, style)
    {
    }

    int ShowModal() override
    {
        return OpenDialogs::ShowModal(*this, [this] { return wxFileDialog::ShowModal(); });
    }

    void Answer(const wxArrayString& paths) { mAnswer = paths; }

    void GetPaths(wxArrayString& paths) const override
    {
        if (!mAnswer.empty())
            paths = mAnswer;
        else
            wxFileDialog::GetPaths(paths);
    }
    wxString GetPath() const override
    {
        if (!mAnswer.empty())
            return mAnswer[0];
        return HasFlag(wxFD_MULTIPLE) ? wxString() : wxFileDialog::GetPath();
    }

private:
    wxArrayString mAnswer;
};

}  // namespace Sonvia::UI::Panels
