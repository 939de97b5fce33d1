/*
 * Lays out a small dialog and maps download progress onto its gauge. The Cancel button and the
 * close box both lead to OnCancel, which only calls the action given at construction. The sheet
 * never hides or destroys itself, so its owner must do that.
 */
#include "DownloadSheet.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace sonvia::installer {

DownloadSheet::DownloadSheet(wxWindow* parent, std::function<void()> cancel)
    : wxDialog(parent, wxID_ANY, "Downloading", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      mCancelAction(std::move(cancel))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    mSizeLine = new wxStaticText(this, wxID_ANY, "Downloading the AAC decoder");
    column->Add(mSizeLine, 0, wxALL | wxEXPAND, 10);
    mGauge = new wxGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(360, -1));
    column->Add(mGauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    mCancel = new wxButton(this, wxID_CANCEL, "Cancel");
    column->Add(mCancel, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(column);
    CentreOnParent();

    mCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    // The event is not skipped, so the default handling does not run and the window stays until
    // its owner destroys it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
}

void DownloadSheet::SetProgress(int64_t maximum, int64_t value)
{
    if (maximum <= 0) {
        if (value > 0)
            mGauge->Pulse();
        return;
    }
    // Clamping keeps the result within 0 to kGaugeRange, and multiplying first keeps the fraction:
    // 300 of 1200 gives 300 * 1000 / 1200 = 250.
    const int64_t part = std::clamp<int64_t>(value, 0, maximum) * kGaugeRange / maximum;
    mGauge->SetValue(static_cast<int>(part));
}

void DownloadSheet::SetSizeText(const wxString& text)
{
    mSizeLine->SetLabel(text);
    Layout();
}

void DownloadSheet::OnCancel()
{
    if (mCancelAction)
        mCancelAction();
}

} // namespace sonvia::installer
