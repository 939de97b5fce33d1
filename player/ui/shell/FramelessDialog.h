#pragma once

#include "BaseDialog.h"

namespace Sonvia::UI {

// A dialog without a title bar (the about box).
class FramelessDialog : public BaseDialog {
public:
    FramelessDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxBORDER_NONE)
        : BaseDialog(parent, id, title, position, size, style)
    {
    }
};

}  // namespace Sonvia::UI
