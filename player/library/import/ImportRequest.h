#pragma once

#include <string>
#include <vector>

namespace Sonvia::Services
{

// One entry of the import manager's queue.
struct ImportRequest
{
    enum Kind
    {
        // Every enabled importer over all its configured paths, into the library only.
        Rescan = 0,
        // One named importer over the given paths, into a playlist.
        Explicit = 1
    };

    int kind = Rescan;
    std::wstring importer;
    std::vector<std::wstring> paths;
    int playlistId = -2;
    std::wstring referrer;
};

} // namespace Sonvia::Services
