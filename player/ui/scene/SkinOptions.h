#pragma once

#include "OptionsPanel.h"

class wxRadioBox;
class wxStaticBitmap;
class wxStaticBoxSizer;
class wxStaticText;
class wxButton;

namespace Sonvia::UI::Panels {

// The options dialog's "Echoverse" page: what plays with a song that has no
// Echoverse (random, default or current: the Echoverse manager's
// unmatched-songs mode, handed over on OK only), and the default Echoverse
// with its picture, name and author. "Use Current" and "Reset" change the
// default at once; Cancel does not undo them.
class SkinOptions : public OptionsPanel {
public:
    enum { ID_RESET = 0, ID_USE_CURRENT = 1 };
    static constexpr int PictureSize = 64;
    static constexpr int LabelWrap = 200;

    explicit SkinOptions(wxWindow* parent);
    ~SkinOptions() override;

    // Builds the page, selects the manager's mode and shows the default.
    void CreateControls() override;
    // Whatever the flag: the chosen mode to the Echoverse manager.
    void OnOK(bool isCurrentPage) override;
    void Apply() override;
    // Selects the manager's mode, then shows the default Echoverse.
    void LoadOptions() override;
    wxString GetTitle() const override;
    wxBitmap GetIcon() const override;
    wxBitmap GetSmallIcon() const override;

    // The default Echoverse's name, author and thumbnail from its library row.
    void ShowDefaultSkin();

    wxRadioBox* GetChoice() const { return mChoice; }
    wxStaticText* GetDefaultLabel() const { return mDefaultLabel; }
    wxStaticBitmap* GetPicture() const { return mPicture; }

private:
    void OnUseCurrent(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);

    wxRadioBox* mChoice = nullptr;
    wxButton* mReset = nullptr;
    wxButton* mUseCurrent = nullptr;
    wxStaticText* mDefaultLabel = nullptr;
    wxStaticBoxSizer* mDefaultBox = nullptr;
    wxStaticBitmap* mPicture = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
