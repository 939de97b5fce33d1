#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <functional>

class wxGauge;
class wxStaticText;

namespace sonvia::installer {

// The progress sheet shown while the add-on downloads: a bar, the size line
// and Cancel. Closing it counts as Cancel.
class DownloadSheet : public wxDialog {
public:
    DownloadSheet(wxWindow* parent, std::function<void()> cancel);

    // A maximum of zero or less: the size is not known, the bar only moves.
    void SetProgress(int64_t maximum, int64_t value);
    void SetSizeText(const wxString& text);

    wxButton* CancelButton() const { return mCancel; }

private:
    static constexpr int kGaugeRange = 1000;

    void OnCancel();

    std::function<void()> mCancelAction;
    wxGauge* mGauge;
    wxStaticText* mSizeLine;
    wxButton* mCancel;
};

} // namespace sonvia::installer
