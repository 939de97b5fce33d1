#include "ImportOptions.h"

#include "services/LogManager.h"

namespace Sonvia::UI::Panels {

void ShowImportOptions(wxWindow*)
{
    Services::LogManager::GetInstance()->LogTrace(L"The import options would open here.");
}

}  // namespace Sonvia::UI::Panels
