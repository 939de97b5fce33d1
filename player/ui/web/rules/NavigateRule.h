#pragma once

#include <string>

namespace Sonvia::Web {

// Whether a browser panel loads a page it is asked to show: always while
// the offline page is up and the service is back, or while the service is
// away and the offline page is not up yet; otherwise only for another
// address (the exact text) or after a log-in or log-out.
class NavigateRule {
public:
    static constexpr const wchar_t* OfflinePage = L"noconnection.html";

    static bool ShouldLoad(const std::wstring& currentUrl, const std::wstring& url, bool reachable, bool loggedIn,
                           bool wasLoggedIn);
};

}  // namespace Sonvia::Web
