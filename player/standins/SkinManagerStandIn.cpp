/*
 * Records skins in the library and tells listeners about it, while loading a skin is refused with
 * an exception. The methods that change the library do so inside a session, then fire Added or
 * Removed after that session has ended. Without a library the events still fire, except from
 * AddSkinFromMetadata, which gives up first.
 */
#include "SkinManagerStandIn.h"

#include "core/CoreImp.h"
#include "errors/SkinException.h"
#include "services/LogManager.h"

#include "ILibrary.h"
#include "LibrarySession.h"

namespace Sonvia::StandIns {

bool SkinManagerStandIn::ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&)
{
    return false;
}

bool SkinManagerStandIn::ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>&)
{
    Services::LogManager::GetInstance()->LogDebug(L"Echoverse Manager: \"" + command + L"\" is not available yet.");
    return false;
}

void SkinManagerStandIn::LoadSkin(const std::wstring& path, bool, bool)
{
    throw Services::SkinException(L"Echoverse Manager: packages cannot be loaded yet (" + path + L").", 0);
}

API::ILibrary* SkinManagerStandIn::Library()
{
    // A library set on this object goes before the core's. The result may be null, so callers test
    // it.
    if (mLibrary != nullptr)
        return mLibrary;
    return dynamic_cast<API::ILibrary*>(CoreImp::Get().GetService(API::IID_ILibrary));
}

void SkinManagerStandIn::AddSkin(const std::wstring& path, const std::wstring& referrer)
{
    if (API::ILibrary* library = Library()) {
        Services::LibrarySession session(*library);
        library->AddSkin(path, referrer);
    }
    FireAdded(path);
}

void SkinManagerStandIn::SetSkinShared(const std::wstring& location, int shared)
{
    // The inner block ends the session before FireAdded, which opens one of its own to look up the
    // name.
    if (API::ILibrary* library = Library()) {
        Services::LibrarySession session(*library);
        library->SetSkinShared(library->FindSkinId(location), shared);
    }
    FireAdded(location);
}

int SkinManagerStandIn::AddSkinFromMetadata(API::MetaMap& record)
{
    API::ILibrary* library = Library();
    if (library == nullptr)
        return -1;
    int id = -1;
    {
        Services::LibrarySession session(*library);
        id = library->GetOrAddSkinId(record);
    }
    // The name comes from the record, so no second library lookup is needed.
    FireAdded(record[API::SKIN_LOCATION], record[API::SKIN_NAME]);
    return id;
}

void SkinManagerStandIn::RemoveSkin(const std::wstring& location)
{
    if (location.empty())
        return;
    SkinEventArgs args;
    args.location = location;
    if (API::ILibrary* library = Library()) {
        Services::LibrarySession session(*library);
        // Read before the deletion, since listeners get the name of a skin that is gone by then.
        args.name = library->GetSkinName(location);
        library->DeleteSkin(library->FindSkinId(location));
    }
    Removed.Fire(&args, false);
}

void SkinManagerStandIn::FireAdded(const std::wstring& location, const std::wstring& name)
{
    SkinEventArgs args;
    args.location = location;
    args.name = name;
    Added.Fire(&args, false);
}

void SkinManagerStandIn::FireAdded(const std::wstring& location)
{
    SkinEventArgs args;
    args.location = location;
    // Without a library the event goes out with the location and no looked-up name.
    if (API::ILibrary* library = Library()) {
        Services::LibrarySession session(*library);
        args.name = library->GetSkinName(location);
    }
    Added.Fire(&args, false);
}

}  // namespace Sonvia::StandIns
