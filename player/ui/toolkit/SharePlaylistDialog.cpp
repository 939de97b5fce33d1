/*
 * Builds the form that describes a playlist for sharing. The getters read the controls directly,
 * so there is no second copy of the input to keep in step. The genre box decides both whether the
 * free-text field shows and which of the two GetGenre reads. Sizing comes after all controls are
 * in the sizer, and is repeated whenever the genre choice changes the layout.
 */
#include "SharePlaylistDialog.h"

#include "SyncManager.h"
#include "core/CoreImp.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace Sonvia::UI {
namespace {

// Links the event table entry to the combo box; both must use the same id or the free-text field
// would never appear.
constexpr int GenreBoxId = 0;

const char* const kGenres[] = {
    "Alternative", "Blues",      "Christian & Gospel", "Classical", "Comedy", "Country", "Dance",   "Electronic",
    "Folk",        "Funk",       "Hip-Hop/Rap",        "Indie",     "Jazz",   "Latino",  "Pop",     "R&B/Soul",
    "Reggae",      "Rock",       "Soundtrack",         "Various",   "Vocal",  "World",   "Other...",
};

// Looked up once and kept. The box's entry has to be the same translated text, since the choice is
// recognised by comparing strings, not by index.
const wxString& OtherGenre()
{
    static const wxString other = wxGetTranslation(wxS("Other..."));
    return other;
}

wxString LoginName()
{
    // Without a sync manager the name is empty, and so is the author field.
    auto* sync = CoreImp::Get().GetSyncManager();
    return sync != nullptr ? wxString(sync->GetLoginUserName()) : wxString();
}

}  // namespace

wxBEGIN_EVENT_TABLE(SharePlaylistDialog, BaseDialog)
    EVT_COMBOBOX(GenreBoxId, SharePlaylistDialog::OnGenreSelected)
wxEND_EVENT_TABLE()

SharePlaylistDialog::SharePlaylistDialog(wxWindow* parent, wxWindowID id, const wxString& title)
    : BaseDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // Command events of the controls stop at the dialog instead of climbing to its parent, and a
    // transient window is not picked as the parent of other dialogs.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS | wxWS_EX_TRANSIENT);
    SetSize(wxSize(MinimumWidth, -1));
    SetMinSize(wxSize(MinimumWidth, -1));

    auto* outer = new wxBoxSizer(wxVERTICAL);
    SetSizer(outer);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    outer->Add(inner, 0, wxEXPAND | wxALL, 5);

    // Returns the label so that the author's can be hidden together with its field.
    auto addLabel = [&](const wxString& text) -> wxStaticText* {
        auto* label = new wxStaticText(this, wxID_STATIC, wxGetTranslation(text));
        inner->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 5);
        return label;
    };
    auto addField = [&](wxWindow* field) { inner->Add(field, 0, wxEXPAND | wxALL, 5); };

    wxStaticText* authorLabel = addLabel(wxS("Author Name"));
    mAuthor = new wxTextCtrl(this, wxID_ANY);
    mAuthor->SetMaxLength(AuthorLength);
    // SetMaxLength limits typing, not text set by the program, so the name is cut here: of 230
    // characters the first 200 stay.
    mAuthor->ChangeValue(LoginName().Left(AuthorLength));
    addField(mAuthor);
    // Hidden windows take no room in the sizer, yet GetAuthorName can still read the field.
    authorLabel->Hide();
    mAuthor->Hide();

    addLabel(wxS("Playlist Name"));
    mName = new wxTextCtrl(this, wxID_ANY);
    addField(mName);

    addLabel(wxS("Description"));
    mDescription = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(250, 60),
                                  wxTE_MULTILINE | wxTE_WORDWRAP);
    addField(mDescription);

    addLabel(wxS("Genre"));
    wxArrayString genres;
    for (const char* genre : kGenres)
        genres.Add(wxGetTranslation(wxString::FromUTF8(genre)));
    mGenre = new wxComboBox(this, GenreBoxId, wxEmptyString, wxDefaultPosition, wxDefaultSize, genres,
                            wxCB_DROPDOWN | wxCB_READONLY);
    addField(mGenre);

    mOtherGenre = new wxTextCtrl(this, wxID_ANY);
    inner->Add(mOtherGenre, 0, wxEXPAND | wxALL, 5);
    mOtherGenre->Hide();

    inner->AddStretchSpacer(1);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(this, wxID_OK, wxGetTranslation(wxS("Share"))), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, wxGetTranslation(wxS("Cancel"))), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->AddStretchSpacer(1);
    inner->Add(buttons, 0, wxEXPAND, 0);

    // Selecting from code sends no event, so OnGenreSelected does not run; the first genre fits
    // the free-text field being hidden.
    mGenre->SetSelection(0);

    outer->SetSizeHints(this);
    // SetSizeHints has just made the sizer's needs the minimum, so the width limit is applied
    // again: a layout needing 230 pixels gets 250, one needing 310 keeps 310.
    SetMinSize(wxSize(std::max(MinimumWidth, GetMinSize().GetWidth()), GetMinSize().GetHeight()));
    Centre(wxBOTH);
}

void SharePlaylistDialog::SetPlaylistName(const wxString& name)
{
    mName->ChangeValue(name);
}

wxString SharePlaylistDialog::GetAuthorName() const
{
    return mAuthor->GetValue();
}

wxString SharePlaylistDialog::GetPlaylistName() const
{
    return mName->GetValue();
}

wxString SharePlaylistDialog::GetDescription() const
{
    return mDescription->GetValue();
}

wxString SharePlaylistDialog::GetGenre() const
{
    const wxString chosen = mGenre->GetValue();
    // Text typed earlier stays in the hidden field but counts only while "Other..." is chosen. If
    // that field is empty, so is the result.
    return chosen == OtherGenre() ? mOtherGenre->GetValue() : chosen;
}

void SharePlaylistDialog::OnGenreSelected(wxCommandEvent&)
{
    if (mGenre->GetValue() == OtherGenre()) {
        mOtherGenre->Show();
        mOtherGenre->SetFocus();
    } else {
        mOtherGenre->Hide();
    }
    // Showing or hiding a control does not rearrange the others by itself. Layout, minimum size
    // and Fit are redone so that the dialog grows for the extra field and shrinks when it goes.
    GetSizer()->Layout();
    GetSizer()->SetSizeHints(this);
    SetMinSize(wxSize(std::max(MinimumWidth, GetMinSize().GetWidth()), GetMinSize().GetHeight()));
    Fit();
}

}  // namespace Sonvia::UI
