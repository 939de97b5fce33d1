#pragma once

class wxWindow;

namespace Sonvia::UI::Panels {

// Opens the options dialog on its import page.
void ShowImportOptions(wxWindow* parent);

}  // namespace Sonvia::UI::Panels
