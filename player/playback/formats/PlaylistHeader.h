#pragma once

#include <string>

namespace Sonvia::Services {

// What a playlist file says about itself; only XSPF carries any of it.
struct PlaylistHeader {
    std::wstring creator;
    std::wstring title;  // the playlist's name
    std::wstring annotation;
    std::wstring genre;
};

}  // namespace Sonvia::Services
