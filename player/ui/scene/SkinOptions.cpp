/*
 * Builds the options page and moves its settings between the controls and the Echoverse manager.
 * LoadOptions reads the mode into the radio box and Apply writes it back, while the two buttons
 * act on the manager directly and then call ShowDefaultSkin. That method takes the default's path
 * from the configuration and its details from the library, so the page shows what is stored, not
 * what was clicked. CreateControls has to run before the others, which use its controls unchecked.
 */
#include "SkinOptions.h"

#include "Library.h"
#include "LibrarySession.h"
#include "SkinManager.h"
#include "UIResources.h"
#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "settings/PropertyMap.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <vector>

namespace Sonvia::UI::Panels {
namespace {

constexpr int Border = 5;

Services::SkinManager* Skins()
{
    return CoreImp::Get().GetSkinManager();
}

// A picture from the bytes of a JPEG; an empty one when they are none.
wxBitmap Thumbnail(const std::vector<unsigned char>& bytes, int size)
{
    // Registered once, on first need; wxImage takes ownership of the handler.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
    // The stream reads the caller's bytes in place, so they must outlive the load.
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image;
    {
        // A damaged picture is no reason for a message box.
        wxLogNull quiet;
        if (!image.LoadFile(in, wxBITMAP_TYPE_JPEG) || !image.IsOk())
            return wxBitmap();
    }
    // Stretches to a square, whatever the picture's proportions.
    image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

}  // namespace

wxBEGIN_EVENT_TABLE(SkinOptions, OptionsPanel)
    EVT_BUTTON(SkinOptions::ID_USE_CURRENT, SkinOptions::OnUseCurrent)
    EVT_BUTTON(SkinOptions::ID_RESET, SkinOptions::OnReset)
wxEND_EVENT_TABLE()

SkinOptions::SkinOptions(wxWindow* parent) : OptionsPanel(parent) {}

SkinOptions::~SkinOptions() = default;

void SkinOptions::CreateControls()
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);
    main->Add(5, 5);
    // The order is part of the contract: the selected index goes to and from the manager as the
    // mode, so 0 is random, 1 default and 2 current.
    const wxString choices[] = {"&Random Echoverse", "&Default Echoverse", "&Current Echoverse"};
    mChoice = new wxRadioBox(this, wxID_ANY, "For unmatched songs use:", wxDefaultPosition, wxDefaultSize, 3,
                             choices, 1, wxRA_SPECIFY_COLS);
    main->Add(mChoice, 0, wxEXPAND | wxALL, Border);
    main->Add(5, 5);

    mDefaultBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "&Default Echoverse");
    // The controls inside the frame take the static box as parent, not the page.
    wxStaticBox* box = mDefaultBox->GetStaticBox();
    main->Add(mDefaultBox, 0, wxEXPAND | wxALL, Border);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    mDefaultBox->Add(rows, 0, wxALIGN_CENTER_VERTICAL | wxALL, Border);

    auto* pictureRow = new wxBoxSizer(wxHORIZONTAL);
    rows->Add(pictureRow, 0, 0, 0);
    mPicture = new wxStaticBitmap(box, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxSize(PictureSize, PictureSize));
    pictureRow->Add(mPicture, 0, wxALIGN_CENTER_VERTICAL | wxALL, Border);
    mDefaultLabel = new wxStaticText(box, wxID_STATIC, "&Default Echoverse");
    pictureRow->Add(mDefaultLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, Border);

    rows->Add(5, 5);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    rows->Add(buttonRow, 0, 0, 0);
    mUseCurrent = new wxButton(box, ID_USE_CURRENT, "Use Current");
    buttonRow->Add(mUseCurrent, 0, wxALIGN_CENTER_VERTICAL | wxALL, Border);
    mReset = new wxButton(box, ID_RESET, "Reset");
    buttonRow->Add(mReset, 0, wxALIGN_CENTER_VERTICAL | wxALL, Border);

    // The choice that stands when there is no manager to ask. LoadOptions comes last because it
    // fills the radio box, label and picture made above.
    mChoice->SetSelection(0);
    LoadOptions();
}

void SkinOptions::LoadOptions()
{
    if (Services::SkinManager* skins = Skins())
        mChoice->SetSelection(skins->GetUnmatchedSongsMode());
    ShowDefaultSkin();
}

void SkinOptions::OnOK(bool)
{
    Apply();
}

void SkinOptions::Apply()
{
    if (Services::SkinManager* skins = Skins())
        skins->SetUnmatchedSongsMode(mChoice->GetSelection());
}

wxString SkinOptions::GetTitle() const
{
    return "Echoverse";
}

wxBitmap SkinOptions::GetIcon() const
{
    return UIResources::Get().GetBitmap(L"skin.png");
}

wxBitmap SkinOptions::GetSmallIcon() const
{
    return UIResources::Get().GetBitmap(L"skin.png");
}

void SkinOptions::ShowDefaultSkin()
{
    // Stays empty without a configuration, and the library is then asked with an empty path.
    std::wstring path;
    if (Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration())
        path = configuration->GetOptions().GetSection(L"skins")->Get(L"DefaultSkin");
    std::wstring name;
    std::wstring author;
    std::vector<unsigned char> thumbnail;
    if (Services::Library* library = CoreImp::Get().GetLibrary()) {
        // The session lives until the end of this block, so it spans the query.
        Services::LibrarySession session(*library);
        library->GetSkinSummary(path, name, author, thumbnail);
    }
    // SetLabelText shows an ampersand in a name as it is, where SetLabel would make it a mnemonic.
    // If no summary was found, the label is just "by" on its second line. Wrap works on the text
    // already set, so it has to follow.
    mDefaultLabel->SetLabelText(name + L"\nby " + author);
    mDefaultLabel->Wrap(LabelWrap);
    // A row without a thumbnail leaves the picture as it was.
    if (!thumbnail.empty())
        mPicture->SetBitmap(Thumbnail(thumbnail, PictureSize));
    Layout();
}

void SkinOptions::OnUseCurrent(wxCommandEvent&)
{
    // The label is refreshed even without a manager; it then shows the unchanged default.
    if (Services::SkinManager* skins = Skins())
        skins->SetDefaultSkin(skins->GetCurrentLocation());
    ShowDefaultSkin();
}

void SkinOptions::OnReset(wxCommandEvent&)
{
    if (Services::SkinManager* skins = Skins())
        skins->InstallDefaultSkin();
    ShowDefaultSkin();
}

}  // namespace Sonvia::UI::Panels
