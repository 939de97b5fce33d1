#pragma once

#include "BasePanel.h"

#include <wx/string.h>

namespace Sonvia::UI::Panels {

// Holds the place of the local Echoverse library (the scene and browser
// views bring the real one): an empty panel that remembers the last filter
// it was given. The library panel shows it below the song list.
class LocalSkinPanel : public BasePanel {
public:
    explicit LocalSkinPanel(wxWindow* parent);

    // Refills the list with the Echoverses whose name matches the filter ('*'
    // is a wildcard).
    void RefreshSkins(const wxString& filter, int flag);

    const wxString& GetLastFilter() const { return mLastFilter; }
    int GetRefreshCount() const { return mRefreshCount; }

    SONVIA_RESERVED_SLOTS

private:
    wxString mLastFilter;
    int mRefreshCount = 0;
};

}  // namespace Sonvia::UI::Panels
