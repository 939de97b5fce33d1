#pragma once

#include <functional>
#include <string>

namespace Sonvia::API {
class ILibrary;
}

namespace Sonvia::Services {

// What the playlist file formats ask of the rest of the program; the engine
// service fills it from the core. Empty members mean: an empty home address,
// no library session around writing.
struct PlaylistFileServices {
    // The program's home page (the "HomeUrl" setting), written into a shared
    // XSPF file's "info" and "location".
    std::function<std::wstring()> homeUrl;
    // Its session spans the reading of a playlist's rows while XSPF is written.
    API::ILibrary* library = nullptr;
};

}  // namespace Sonvia::Services
