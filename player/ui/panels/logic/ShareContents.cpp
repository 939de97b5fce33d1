/*
 * Sorts each playlist entry into exactly one of three counts by its location and flag. The flag
 * matters only for web locations: a local file marked "1" still counts as local.
 */
#include "logic/ShareContents.h"

#include "helpers/RemoteTest.h"

namespace Sonvia::UI::Panels {

ShareContents CountShareContents(const std::vector<std::pair<std::wstring, std::wstring>>& entries)
{
    ShareContents contents;
    for (const auto& [location, protectedFlag] : entries) {
        const bool remote = Services::IsWebLocation(location);
        if (remote && protectedFlag == L"1")
            ++contents.protectedStreams;
        else if (!remote)
            ++contents.local;
        else
            ++contents.streams;
    }
    return contents;
}

}  // namespace Sonvia::UI::Panels
