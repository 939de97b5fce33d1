/*
 * Supplies do-nothing defaults for a page, so a subclass overrides just the steps it needs;
 * GetTitle has no default and must be written.
 */
#include "OptionsPanel.h"

namespace Sonvia::UI {

OptionsPanel::OptionsPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER)
{
}

OptionsPanel::~OptionsPanel() = default;

void OptionsPanel::CreateControls() {}

void OptionsPanel::OnControlsCreated() {}

void OptionsPanel::OnPageShown() {}

void OptionsPanel::OnOK(bool) {}

void OptionsPanel::Apply() {}

void OptionsPanel::OnCancel(bool) {}

void OptionsPanel::LoadOptions() {}

wxBitmap OptionsPanel::GetIcon() const
{
    // An invalid bitmap, for which IsOk is false.
    return wxNullBitmap;
}

wxBitmap OptionsPanel::GetSmallIcon() const
{
    return wxNullBitmap;
}

}  // namespace Sonvia::UI
