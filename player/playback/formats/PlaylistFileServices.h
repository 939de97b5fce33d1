#pragma once

#include <functional>
#include <string>

namespace Sonvia::API {
class ILibrary;
}

namespace Sonvia::Services {

// What the playlist file formats ask of the rest of the program. Empty
// members fall back to the core's: the "HomeUrl" setting of its configuration
// and its library (none while the core has no such service).
struct PlaylistFileServices {
    // The program's home page (the "HomeUrl" setting), written into a shared
    // XSPF file's "info" and "location".
    std::function<std::wstring()> homeUrl;
    // Its session spans the reading of a playlist's rows while XSPF is written.
    API::ILibrary* library = nullptr;
};

}  // namespace Sonvia::Services
