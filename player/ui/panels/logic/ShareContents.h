#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Sonvia::UI::Panels {

// What a playlist holds, as sharing sees it: internet streams are shared;
// local files and protected streams are not.
struct ShareContents {
    int streams = 0;
    int local = 0;
    int protectedStreams = 0;

    bool HasStreams() const { return streams > 0; }
    bool HasUnshared() const { return local > 0 || protectedStreams > 0; }
};

// Counts the entries, each given as (song location, protected flag text:
// "1" for a protected song).
ShareContents CountShareContents(const std::vector<std::pair<std::wstring, std::wstring>>& entries);

}  // namespace Sonvia::UI::Panels
