#pragma once

#include "BaseDialog.h"

class wxComboBox;
class wxTextCtrl;

namespace Sonvia::UI {

// Describes a playlist before it is shared: its name, a description and a
// genre from a fixed list, or typed in after choosing "Other...". The author
// field is hidden and holds the name the user is logged in with (at most 200
// characters). "Share" ends the modal run with wxID_OK, "Cancel" with
// wxID_CANCEL. Never narrower than 250 pixels.
class SharePlaylistDialog : public BaseDialog {
public:
    SharePlaylistDialog(wxWindow* parent, wxWindowID id, const wxString& title);

    void SetPlaylistName(const wxString& name);
    wxString GetAuthorName() const;
    wxString GetPlaylistName() const;
    wxString GetDescription() const;
    // The typed genre while "Other..." is chosen, else the chosen genre.
    wxString GetGenre() const;

    // The genre box and the field for a genre of the user's own.
    wxComboBox* GetGenreBox() const { return mGenre; }
    wxTextCtrl* GetOtherGenreField() const { return mOtherGenre; }

    static constexpr int MinimumWidth = 250;
    static constexpr int AuthorLength = 200;

private:
    void OnGenreSelected(wxCommandEvent& event);

    wxTextCtrl* mAuthor = nullptr;
    wxTextCtrl* mName = nullptr;
    wxTextCtrl* mDescription = nullptr;
    wxComboBox* mGenre = nullptr;
    wxTextCtrl* mOtherGenre = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
