/*
 * Records each refresh request as the latest filter and a running count, without filling a list.
 */
#include "LocalSkinPanel.h"

namespace Sonvia::UI::Panels {

LocalSkinPanel::LocalSkinPanel(wxWindow* parent) : BasePanel(parent)
{
    SetMinSize(wxSize(-1, 30));
}

void LocalSkinPanel::RefreshSkins(const wxString& filter, int)
{
    mLastFilter = filter;
    ++mRefreshCount;
}

}  // namespace Sonvia::UI::Panels
