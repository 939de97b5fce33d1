#pragma once

#include <string>

namespace Sonvia::Web {

class INavigationFilterHost;

// Decides a browser panel's navigations: most links load; "sns://" command
// links and Echoverse package links go to the command manager, pictures and
// movies from media hosts and movie videos go into the scene, "#Upload"
// links open the image chooser and links to playable media go to the
// panel's media handler; those loads are cancelled. A command link from a
// page outside the online service runs only when the user agrees.
class NavigationFilter {
public:
    // The default of the "VideoHost" setting (the video service's web host).
    static constexpr const wchar_t* DefaultVideoHost = L"www.video.example";

    // True lets the load go on. The filter may rewrite the address (a video
    // link loses its "sntype=" marker). While filterArmed is clear the load
    // passes once, untouched, and filterArmed is set again.
    static bool BeforeNavigate(std::wstring& url, bool& filterArmed, INavigationFilterHost& host);

    // Whether a host belongs to the online service (its host, its domain or
    // a host inside the domain; any letter case).
    static bool IsServiceHost(const std::wstring& host, const std::wstring& serviceHost,
                              const std::wstring& serviceDomain);
};

}  // namespace Sonvia::Web
