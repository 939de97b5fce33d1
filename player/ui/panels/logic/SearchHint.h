#pragma once

#include <string>

namespace Sonvia::UI::Panels {

// The text that names a search field (menu item, grey hint): its
// description, else its name, else "Context" and the field's index. The
// texts come in as UTF-8 from the field's info record.
std::wstring FieldText(const char* description, const char* name, int field);

// The hint of a task that can be searched but has no fields: "Search " and
// the task's name (UTF-8).
std::wstring TaskSearchHint(const char* taskName);

}  // namespace Sonvia::UI::Panels
