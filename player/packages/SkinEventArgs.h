#pragma once

#include "events/EventArgs.h"

#include <string>

namespace Sonvia {
namespace IO {
class SkinManifest;
}

namespace Services {

// Argument of every event of the Echoverse manager.
class SkinEventArgs : public EventArgs {
public:
    SkinEventArgs(const std::wstring& name, const std::wstring& location, IO::SkinManifest* manifest)
        : Name(name), Location(location), Manifest(manifest)
    {
    }

    // The Echoverse's name.
    std::wstring Name;
    // Its package path or, for a web Echoverse, its address.
    std::wstring Location;
    // Borrowed; may be null.
    IO::SkinManifest* Manifest;
    // Empty as the manager fires its events.
    std::wstring Text;
    // 0 when fired; a ChangesCheck subscriber sets it non-zero to stop the
    // operation that asked.
    int Flag = 0;
};

}  // namespace Services
}  // namespace Sonvia
