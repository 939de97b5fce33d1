#include "logic/ShareContents.h"

#include "services/PathManager.h"

namespace Sonvia::UI::Panels {

ShareContents CountShareContents(const std::vector<std::pair<std::wstring, std::wstring>>& entries)
{
    ShareContents contents;
    for (const auto& [location, protectedFlag] : entries) {
        std::wstring scheme;
        const bool remote = Services::PathManager::IsRemote(location, scheme);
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
