/*
 * Forwards each request of the online services to whichever core service can answer it. The
 * service is fetched from the core again on every call and no pointer is kept, so a request made
 * before a service exists, or after it is gone, gets a neutral answer: an empty string, -1, a
 * refusal text or no action. The two package methods also turn exceptions into such answers, in
 * different ways.
 */
#include "CoreOnlineHost.h"

#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include "ILibrary.h"
#include "ManifestNames.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "manager/PlaylistManager.h"

namespace Sonvia {
namespace {

Services::PathManager* Paths()
{
    return CoreImp::Get().GetPathManager();
}

Services::SkinManager* Skins()
{
    return CoreImp::Get().GetSkinManager();
}

}  // namespace

CoreOnlineHost& CoreOnlineHost::Get()
{
    // Built on the first call and kept at one address until the program ends, so services can be
    // constructed with a reference to it.
    static CoreOnlineHost host;
    return host;
}

std::wstring CoreOnlineHost::GetSkinsFolder()
{
    return Paths() != nullptr ? Paths()->GetSkinsFolder() : std::wstring();
}

std::wstring CoreOnlineHost::GetVisualFolder()
{
    return Paths() != nullptr ? Paths()->GetVisualFolder() : std::wstring();
}

std::wstring CoreOnlineHost::GetMachineDataFolder()
{
    return Paths() != nullptr ? Paths()->GetMachineDataFolder() : std::wstring();
}

std::wstring CoreOnlineHost::GetTempFolder()
{
    return Paths() != nullptr ? Paths()->GetTempFolder() : std::wstring();
}

void CoreOnlineHost::OnFileCopied(const std::wstring& path)
{
    if (Paths() != nullptr)
        Paths()->OnFileCopied(path);
}

API::ILibrary* CoreOnlineHost::GetLibrary()
{
    // The cast yields null both when the core has no such service and when the object it returns
    // does not implement ILibrary.
    return dynamic_cast<API::ILibrary*>(CoreImp::Get().GetService(API::IID_ILibrary));
}

void CoreOnlineHost::AddSkin(const std::wstring& path, const std::wstring& referrer)
{
    if (Services::SkinManager* skins = Skins())
        skins->AddSkin(path, referrer);
}

void CoreOnlineHost::SetSkinShared(const std::wstring& path, int shared)
{
    if (Services::SkinManager* skins = Skins())
        skins->SetSkinShared(path, shared);
}

std::wstring CoreOnlineHost::GetPackageUuid(const std::wstring& path)
{
    Services::SkinManager* skins = Skins();
    if (skins == nullptr)
        return std::wstring();
    // Reading and lookup share one try block, so an unreadable package, a null manifest and a
    // manifest without the property all give the same empty string. A caller cannot tell these
    // cases apart, nor from a missing manager.
    try {
        const std::unique_ptr<IO::SkinManifest> manifest = skins->ReadPackageManifest(path);
        if (manifest == nullptr)
            return std::wstring();
        const auto found = manifest->properties.find(IO::ManifestNames::Uuid);
        return found != manifest->properties.end() ? found->second : std::wstring();
    } catch (...) {
        // Damaged, another program's key, not a package: it names no Echoverse.
        return std::wstring();
    }
}

std::wstring CoreOnlineHost::CheckPackage(const std::wstring& path, PackageKind kind)
{
    // The kind decides who checks: add-ons go to the playlist manager, everything else to the
    // Echoverse manager. A missing manager is answered with a reason in words, so it cannot pass
    // for an empty result. Only the Echoverse branch turns an Exception into text; one thrown by
    // the add-on check reaches the caller.
    if (kind == PackageKind::AddOn) {
        Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
        return playlists != nullptr ? playlists->CheckPackage(path)
                                    : std::wstring(L"no add-on package can be read now");
    }
    Services::SkinManager* skins = Skins();
    if (skins == nullptr)
        return L"no Echoverse can be read now";
    try {
        return skins->CheckPackage(path);
    } catch (const Exception& error) {
        // No manifest handler: no Echoverse can be read.
        return error.GetMessage();
    }
}

int CoreOnlineHost::PushStatus(const std::wstring& text)
{
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    // With no status manager the index is -1. ClearStatus hands on whatever index it is given, so
    // a caller that keeps -1 passes it to a status manager that has appeared in the meantime.
    return status != nullptr ? status->PushStatus(text) : -1;
}

void CoreOnlineHost::ClearStatus(int index)
{
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ClearStatus(index);
}

void CoreOnlineHost::BeginProgress()
{
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->BeginProgress(nullptr);
}

void CoreOnlineHost::EndProgress()
{
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->EndProgress(nullptr);
}

void CoreOnlineHost::ShowMessage(const std::wstring& text)
{
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowMessage(text);
}

void CoreOnlineHost::LogEngineError(const std::wstring& text)
{
    Services::LogManager::GetInstance()->LogError(text);
}

void CoreOnlineHost::RunPendingCalls()
{
    CoreImp::Get().ProcessPendingEvents();
}

}  // namespace Sonvia
