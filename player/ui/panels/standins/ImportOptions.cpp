/*
 * Spares callers the OptionsDlg header by passing the call on.
 */
#include "ImportOptions.h"

#include "../OptionsDlg.h"

namespace Sonvia::UI::Panels {

void ShowImportOptions(wxWindow* parent)
{
    OptionsDlg::ShowOptions(parent, OptionsDlg::ImportPage);
}

}  // namespace Sonvia::UI::Panels
