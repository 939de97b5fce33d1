#include "CoreSkinHost.h"

#include "core/CoreImp.h"

#include "SyncManager.h"
#include "manager/PlaylistManager.h"

namespace Sonvia {

CoreSkinHost& CoreSkinHost::Get()
{
    static CoreSkinHost host;
    return host;
}

std::wstring CoreSkinHost::DownloadSkin(const std::wstring& location, const std::wstring& referrer)
{
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    return sync != nullptr ? sync->DownloadSkin(location, referrer, Services::SyncManager::LocalSource::Refused)
                           : std::wstring();
}

std::wstring CoreSkinHost::GetLoginUserName()
{
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    return sync != nullptr ? sync->GetLoginUserName() : std::wstring();
}

void CoreSkinHost::PlayWebLocation(const std::wstring& stream, const std::wstring& skinLocation,
                                   const std::wstring& name)
{
    if (Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager())
        playlists->PlayWebLocation(stream, skinLocation, name);
}

}  // namespace Sonvia
