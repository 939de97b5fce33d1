#pragma once

#include "LabelControl.h"

#include <wx/bitmap.h>

namespace Sonvia::UI::Controls {

// The now-playing line: the song at the left, the Echoverse paired with it
// at the right, each shortened to its half (pointing at a shortened text
// shows it whole as a tooltip), and between them a picture that is the match
// button. The button acts only when the owner gave it a pressed picture: then
// a press and release over it pairs the current song with the loaded
// Echoverse. Laid out for a band 47 pixels high.
class TrackControl : public LabelControl {
public:
    TrackControl(wxWindow* parent, wxWindowID id);

    // The setters do not repaint; owners refresh. The texts come from
    // outside (tags, a station's name, a list's titles): each is one line,
    // its control characters written as the log writes them.
    virtual void SetSongText(const wxString& text);
    virtual wxString GetSongText() const { return SongText; }
    virtual void SetEchoverseText(const wxString& text);
    virtual wxString GetEchoverseText() const { return EchoverseText; }

    void Draw(wxDC& dc) override;

    bool IsPressed() const { return Pressed; }
    bool IsSongTextShortened() const { return SongTextShortened; }
    bool IsEchoverseTextShortened() const { return EchoverseTextShortened; }
    const wxBitmap& GetCurrentPicture() const { return *CurrentPicture; }

    // Owners assign the pictures directly.
    wxBitmap NormalPicture;
    wxBitmap HoverPicture;
    wxBitmap PressedPicture;

protected:
    // Pairs the active playlist's current entry with the loaded Echoverse.
    virtual void MatchSongAndEchoverse();

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void ShowTip(const wxString& text);
    void ShowHand(bool hand);

    wxString SongText;
    wxString EchoverseText;
    const wxBitmap* CurrentPicture = &NormalPicture;
    bool EchoverseTextShortened = false;
    bool SongTextShortened = false;
    bool Pressed = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls
