#pragma once

#include <wx/bitmap.h>
#include <wx/textctrl.h>

namespace Sonvia::UI::Controls {

// A single-line text field whose text colour survives being set to black
// (black is kept as red 1, green 1, blue 1, which some themes would
// otherwise replace, and read back as black), and which holds an icon
// bitmap for its owner (never drawn).
class TextControl : public wxTextCtrl {
public:
    TextControl(wxWindow* parent, wxWindowID id, long style = 0);

    virtual wxBitmap GetBitmap() const { return mBitmap; }
    virtual void SetBitmap(const wxBitmap& bitmap) { mBitmap = bitmap; }
    virtual void SetTextColour(const wxColour& colour);
    virtual wxColour GetTextColour() const;

    // The colour black is stored as.
    static const wxColour StoredBlack;

private:
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    wxBitmap mBitmap;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
