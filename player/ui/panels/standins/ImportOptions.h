#pragma once

class wxWindow;

namespace Sonvia::UI::Panels {

// Opens the options dialog on its import page; holds the place of the
// options dialog, which does nothing yet.
void ShowImportOptions(wxWindow* parent);

}  // namespace Sonvia::UI::Panels
