/*
 * Answers the playlist manager's requests by passing them to the core's services, which are looked
 * up anew on every call. Most methods are a null check and one forwarded call; what matters is the
 * value that stands for an absent service, since the caller sees nothing else of its absence.
 * Events are handed out as pointers into the managers that own them. Downloads take two routes:
 * DownloadFile uses the web client directly, while FetchPackage needs the synchronisation service
 * and reports through a callback.
 */
#include "CorePlaylistHost.h"

#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"
#include "settings/PropertyCollection.h"
#include "settings/PropertyMap.h"

#include "ImportManager.h"
#include "Library.h"
#include "SkinManager.h"
#include "SyncManager.h"
#include "WebClient.h"
#include "engine/Engine.h"

#include <utility>

namespace Sonvia {
namespace {

Services::SkinManager* Skins()
{
    return CoreImp::Get().GetSkinManager();
}

}  // namespace

CorePlaylistHost& CorePlaylistHost::Get()
{
    // The playlist manager is constructed with a reference to this object, so it has to stay at
    // one address for the whole run.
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

std::wstring CorePlaylistHost::GetMusicFolder()
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    return paths != nullptr ? paths->GetMusicFolder() : std::wstring();
}

std::wstring CorePlaylistHost::GetApplicationFolderName()
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    return paths != nullptr ? paths->GetApplicationFolderName() : std::wstring();
}

std::wstring CorePlaylistHost::GetSkinsFolder()
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    return paths != nullptr ? paths->GetSkinsFolder() : std::wstring();
}

std::wstring CorePlaylistHost::GetAppSetting(const std::wstring& key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    // Only a missing configuration is answered here with an empty string. For a key that is not
    // set, the caller gets whatever the section's Get returns.
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

void CorePlaylistHost::ShowTask(int taskId)
{
    // The visible argument is fixed to true, so this call can show a task but not hide one.
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->SetTaskVisibleById(taskId, true, 0);
}

int CorePlaylistHost::PushStatus(const std::wstring& text)
{
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    return status != nullptr ? status->PushStatus(text) : -1;
}

void CorePlaylistHost::ClearStatus(int index)
{
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ClearStatus(index);
}

API::IEvent* CorePlaylistHost::GetSkinRemovedEvent()
{
    Services::SkinManager* skins = Skins();
    // The address is that of a member of the Echoverse manager, so it is valid only as long as
    // that manager lives. Null means there is nothing to subscribe to, and the caller has to test
    // for it.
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
    // Zero also stands for a missing manager, so a caller cannot tell that case from a zero the
    // manager itself returned.
    return skins != nullptr ? skins->CheckForChanges() : 0;
}

bool CorePlaylistHost::LoadSkin(const std::wstring& path, bool checkChanges, bool playStream)
{
    Services::SkinManager* skins = Skins();
    if (skins == nullptr)
        return false;
    // The manager is given a local copy of the path. Any change it makes to the string ends with
    // this call, and the caller's path stays as it was.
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
    // The order of the tests matters: the manager must exist before its manifest is asked for, and
    // the manifest before its flag is read. With either missing, the answer is that the audio is
    // not locked.
    return skins != nullptr && skins->GetCurrentManifest() != nullptr && skins->GetCurrentManifest()->audioLock;
}

int CorePlaylistHost::AddSkinFromMetadata(API::MetaMap& record)
{
    Services::SkinManager* skins = Skins();
    // Without a manager the record is left untouched and -1 is returned.
    return skins != nullptr ? skins->AddSkinFromMetadata(record) : -1;
}

void CorePlaylistHost::RemoveSkin(const std::wstring& path)
{
    if (Services::SkinManager* skins = Skins())
        skins->RemoveSkin(path);
}

void CorePlaylistHost::AddSkin(const std::wstring& path, const std::wstring& referrer)
{
    if (Services::SkinManager* skins = Skins())
        skins->AddSkin(path, referrer);
}

void CorePlaylistHost::SetSkinShared(const std::wstring& path, int shared)
{
    if (Services::SkinManager* skins = Skins())
        skins->SetSkinShared(path, shared);
}

std::wstring CorePlaylistHost::FindLocalSkin(const std::wstring& name)
{
    Services::SkinManager* skins = Skins();
    return skins != nullptr ? skins->FindLocalSkin(name) : std::wstring();
}

std::wstring CorePlaylistHost::CheckSkinPackageFile(int descriptor)
{
    Services::SkinManager* skins = Skins();
    // A missing manager and an Exception from the check both come back as text. An empty result
    // therefore can only be the manager's own answer or an empty exception message.
    if (skins == nullptr)
        return L"no Echoverse can be read now";
    try {
        return skins->CheckPackageFile(descriptor);
    } catch (const Exception& error) {
        // No manifest handler: no Echoverse can be read.
        return error.GetMessage();
    }
}

API::IEvent* CorePlaylistHost::GetImportDoneEvent()
{
    auto* imports = CoreImp::Get().GetImportManager<Services::ImportManager>();
    // The typed lookup gives null unless the real import manager is in place, so a caller may have
    // to ask again later to subscribe. The pointer leads into that manager and must not be used
    // after it is gone.
    return imports != nullptr ? &imports->ImportDone : nullptr;
}

API::IEvent* CorePlaylistHost::GetImportProgressEvent()
{
    auto* imports = CoreImp::Get().GetImportManager<Services::ImportManager>();
    return imports != nullptr ? &imports->ImportProgress : nullptr;
}

void CorePlaylistHost::RunPendingCalls()
{
    CoreImp::Get().ProcessPendingEvents();
}

bool CorePlaylistHost::DownloadFile(const std::wstring& url, const std::wstring& path, std::size_t maxBytes,
                                    const std::atomic<bool>* stop)
{
    // FileTransfer() returns a callable, which is invoked at once with the four arguments. No core
    // service is involved, so this works even while the managers are absent.
    return Net::WebClient::FileTransfer()(url, path, maxBytes, stop);
}

void CorePlaylistHost::FetchPackage(const std::wstring& url, const std::wstring& referrer, Helpers::FetchDone done)
{
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    // The callback is used on both paths. Without the service it runs before this function
    // returns, with a default FetchedFile, so a caller waiting for it is not left hanging. With
    // the service it is moved away and must not be touched here afterwards. The string that
    // FetchSkin returns is dropped.
    if (sync != nullptr)
        sync->FetchSkin(url, referrer, std::move(done));
    else
        done(Helpers::FetchedFile());
}

bool CorePlaylistHost::QueuePlaylistUpload(const std::wstring& name, const std::wstring& path, bool isPrivate)
{
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    // False covers both a missing service and an upload the service did not queue.
    return sync != nullptr && sync->QueuePlaylistUpload(name, path, isPrivate);
}

}  // namespace Sonvia
