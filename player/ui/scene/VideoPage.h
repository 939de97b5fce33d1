#pragma once

#include <string>

namespace Sonvia::UI::Controls {

// The video service's watch pages, as the scene movie hands them over: the
// page names the stream in a line holding "&t=" whose query carries
// "video_id" and "t".
class VideoPage {
public:
    // The host of an address (no user, no port), lower case; empty when the
    // address has no authority.
    static std::wstring HostOf(const std::wstring& address);
    // "http://<host>/get_video?video_id=<id>&t=<t>" from the first line of
    // the page that holds "&t=" and gives both values (as they were read:
    // decoded once, not escaped again); empty when no line does.
    static std::wstring FindStreamAddress(const std::wstring& page, const std::wstring& host);
};

}  // namespace Sonvia::UI::Controls
