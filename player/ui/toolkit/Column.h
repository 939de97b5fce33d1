#pragma once

#include <wx/listbase.h>

namespace Sonvia::UI::Controls {

// A column (header text, image, width) of a ListViewControl.
class Column : public wxListItem {
public:
    Column() = default;
};

}  // namespace Sonvia::UI::Controls
