/*
 * Compares whether the offline page is up with whether the service is reachable; only when the two
 * agree do address and log-in state decide.
 */
#include "NavigateRule.h"

namespace Sonvia::Web {

bool NavigateRule::ShouldLoad(const std::wstring& currentUrl, const std::wstring& url, bool reachable, bool loggedIn,
                              bool wasLoggedIn)
{
    const bool offlineShown = currentUrl.find(OfflinePage) != std::wstring::npos;
    if (offlineShown && reachable)
        return true;
    if (!offlineShown && !reachable)
        return true;
    return currentUrl != url || loggedIn != wasLoggedIn;
}

}  // namespace Sonvia::Web
