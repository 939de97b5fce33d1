#pragma once

#include "FramelessDialog.h"

namespace Sonvia::UI {

namespace Controls {
class PictureControl;
}

// The about box: one picture ("aboutus.png") without a title bar, the
// dialog's client area exactly the picture's size; a click on the picture
// ends the modal loop with 0. Parented to the application's top window and
// centred.
class AboutDialog : public FramelessDialog {
public:
    AboutDialog();

    Controls::PictureControl* GetPicture() const { return mPicture; }

private:
    void OnPictureClicked(wxCommandEvent& event);

    Controls::PictureControl* mPicture = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
