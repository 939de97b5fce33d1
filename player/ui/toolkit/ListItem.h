#pragma once

#include <wx/listbase.h>

namespace Sonvia::UI::Controls {

// A row of a ListViewControl: a wxListItem (row, column, state, text, image,
// data word) whose format starts centred. SetData sets the data bit of the
// mask.
class ListItem : public wxListItem {
public:
    ListItem() = default;
};

}  // namespace Sonvia::UI::Controls
