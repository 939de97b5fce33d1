/*
 * Reads two addresses from the application settings at start-up, and answers a download request
 * with the location itself if a regular file is there, or else with a log entry and an empty
 * string.
 */
#include "SyncManagerStandIn.h"

#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"

#include <sys/stat.h>

namespace Sonvia::StandIns {

void SyncManagerStandIn::Initialize()
{
    // Without a configuration both addresses stay empty.
    if (Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration()) {
        PropertyMap* settings = configuration->GetConfiguration().GetSection(L"appSettings");
        mEventUrl = settings->Get(L"EventUrl");
        mUploadUrl = settings->Get(L"UploadUrl");
    }
}

std::wstring SyncManagerStandIn::DownloadSkin(const std::wstring& location, const std::wstring&)
{
    std::string path;
    struct stat info;
    // A folder passes stat but fails S_ISREG, so it is refused too.
    if (Helpers::TryToUtf8(location, path) && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return location;
    Services::LogManager::GetInstance()->LogDebug(L"Sync Manager: " + location + L" cannot be downloaded yet.");
    return std::wstring();
}

}  // namespace Sonvia::StandIns
