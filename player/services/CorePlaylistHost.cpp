#include "CorePlaylistHost.h"

#include "core/CoreImp.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include "ImportManager.h"
#include "Library.h"
#include "SkinManager.h"
#include "SyncManager.h"
#include "WebClient.h"
#include "engine/Engine.h"

namespace Sonvia {
namespace {

Services::SkinManager* Skins()
{
    return CoreImp::Get().GetSkinManager();
}

}  // namespace

CorePlaylistHost& CorePlaylistHost::Get()
{
    static CorePlaylistHost host;
    return host;
}

Services::Library* CorePlaylistHost::GetLibrary()
{
    return CoreImp::Get().GetLibrary();
}

Services::Engine* CorePlaylistHost::GetEngine()
{
    return CoreImp::Get().GetEngine();
}

std::wstring CorePlaylistHost::GetTempFolder()
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    return paths != nullptr ? paths->GetTempFolder() : std::wstring();
}

void CorePlaylistHost::ShowMessage(const std::wstring& text)
{
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowMessage(text);
}

API::IEvent* CorePlaylistHost::GetSkinRemovedEvent()
{
    Services::SkinManager* skins = Skins();
    return skins != nullptr ? &skins->Removed : nullptr;
}

std::wstring CorePlaylistHost::GetSkinForUnmatchedSong()
{
    Services::SkinManager* skins = Skins();
    return skins != nullptr ? skins->GetSkinForUnmatchedSong() : std::wstring();
}

int CorePlaylistHost::CheckForChanges()
{
    Services::SkinManager* skins = Skins();
    return skins != nullptr ? skins->CheckForChanges() : 0;
}

bool CorePlaylistHost::LoadSkin(const std::wstring& path, bool checkChanges, bool playStream)
{
    Services::SkinManager* skins = Skins();
    if (skins == nullptr)
        return false;
    std::wstring location = path;
    return skins->LoadSkin(location, checkChanges, playStream);
}

void CorePlaylistHost::ClearSkin()
{
    if (Services::SkinManager* skins = Skins())
        skins->ClearSkin();
}

std::wstring CorePlaylistHost::GetCurrentSkinLocation()
{
    Services::SkinManager* skins = Skins();
    return skins != nullptr ? skins->GetCurrentLocation() : std::wstring();
}

bool CorePlaylistHost::IsCurrentSkinAudioLocked()
{
    Services::SkinManager* skins = Skins();
    return skins != nullptr && skins->GetCurrentManifest() != nullptr && skins->GetCurrentManifest()->audioLock;
}

int CorePlaylistHost::AddSkinFromMetadata(API::MetaMap& record)
{
    Services::SkinManager* skins = Skins();
    return skins != nullptr ? skins->AddSkinFromMetadata(record) : -1;
}

void CorePlaylistHost::RemoveSkin(const std::wstring& path)
{
    if (Services::SkinManager* skins = Skins())
        skins->RemoveSkin(path);
}

API::IEvent* CorePlaylistHost::GetImportDoneEvent()
{
    auto* imports = CoreImp::Get().GetImportManager<Services::ImportManager>();
    return imports != nullptr ? &imports->ImportDone : nullptr;
}

API::IEvent* CorePlaylistHost::GetImportProgressEvent()
{
    auto* imports = CoreImp::Get().GetImportManager<Services::ImportManager>();
    return imports != nullptr ? &imports->ImportProgress : nullptr;
}

bool CorePlaylistHost::DownloadFile(const std::wstring& url, const std::wstring& path)
{
    Net::WebClient client(false);
    return client.DownloadFile(url, path);
}

bool CorePlaylistHost::QueuePlaylistUpload(const std::wstring& name, const std::wstring& path, bool isPrivate)
{
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    return sync != nullptr && sync->QueuePlaylistUpload(name, path, isPrivate);
}

}  // namespace Sonvia
