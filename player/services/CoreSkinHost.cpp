/*
 * Connects the Echoverse manager to the synchronisation service for downloads and the login name,
 * and to the playlist manager for playback and for deciding which Echoverse may load. Both are
 * looked up on each call. When the playlist manager is absent, the deciding methods answer with
 * consent, so loading does not depend on it.
 */
#include "CoreSkinHost.h"

#include "core/CoreImp.h"

#include "SyncManager.h"
#include "manager/PlaylistManager.h"

#include <utility>

namespace Sonvia {

CoreSkinHost& CoreSkinHost::Get()
{
    static CoreSkinHost host;
    return host;
}

std::wstring CoreSkinHost::FetchSkin(const std::wstring& location, const std::wstring& referrer,
                                     Helpers::FetchDone done)
{
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    if (sync != nullptr)
        return sync->FetchSkin(location, referrer, std::move(done));
    // Without the service the callback runs inside this call, before the empty string is returned,
    // so the caller must be ready for it beforehand.
    done(Helpers::FetchedFile());
    return std::wstring();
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

void CoreSkinHost::PlayCurrentEntryWhenIdle()
{
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    // Playback that is already running is left alone; the current entry is started only when
    // nothing plays.
    if (playlists != nullptr && !playlists->IsPlaying())
        playlists->PlayCurrentEntry(false);
}

// Without a playlist manager nothing else is chosen: what comes in loads.
void CoreSkinHost::ShowEchoverse()
{
    if (Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager())
        playlists->ShowEchoverse();
}

Services::PlayChoices::Echoverse CoreSkinHost::AskEchoverse()
{
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    // With no playlist manager the answer is {0, 0}. Passed on to TakeEchoverse, that value is
    // accepted, because the null test there comes first and gives true.
    return playlists != nullptr ? playlists->AskEchoverse() : Services::PlayChoices::Echoverse{0, 0};
}

bool CoreSkinHost::TakeEchoverse(const Services::PlayChoices::Echoverse& echoverse)
{
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    return playlists == nullptr || playlists->TakeEchoverse(echoverse);
}

bool CoreSkinHost::TakeChoice(unsigned choice)
{
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    // A missing manager counts as agreement, as in TakeEchoverse; returning false here would turn
    // the choice down.
    return playlists == nullptr || playlists->TakeChoice(choice);
}

unsigned CoreSkinHost::GetEchoversesShown()
{
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    return playlists != nullptr ? playlists->GetEchoversesShown() : 0;
}

}  // namespace Sonvia
