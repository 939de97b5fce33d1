#pragma once

#include "api/ICommandGroup.h"
#include "api/IService.h"
#include "events/EventArgs.h"
#include "events/SnEvent.h"
#include "metadata/MetaMap.h"

#include <string>
#include <vector>

namespace Sonvia::API {
class ILibrary;
}

namespace Sonvia::StandIns {

// Arguments of the Echoverse events: the Echoverse's name and location and,
// when it has one, what its manifest says.
class SkinEventArgs : public EventArgs {
public:
    std::wstring name;
    std::wstring location;
    bool hasManifest = false;
    std::wstring uuid;                     // the manifest's "uuid" property
    std::vector<std::wstring> components;  // the manifest's component list
};

// Holds the Echoverse service's place ("Echoverse Manager") until the real
// one exists: group "ev" executes nothing, and loading a package reports that
// packages cannot be loaded yet. Packages are recorded in the library (the
// core's, or the one given) with AddSkin, SetSkinShared and
// AddSkinFromMetadata, each firing Added; RemoveSkin deletes the row and fires
// Removed. Nothing is ever current, no song gets an Echoverse chosen, and no
// changes are pending. Loaded and CreationEnded are never fired. GUI thread only.
class SkinManagerStandIn : public API::IService, public Services::ICommandGroup {
public:
    // Null: the core's library.
    explicit SkinManagerStandIn(API::ILibrary* library = nullptr) : mLibrary(library) {}

    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Echoverse Manager"; }

    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override;
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) override;

    // Throws SkinException.
    void LoadSkin(const std::wstring& path, bool checkChanges, bool queueLiveStream);

    // In a library session: the package's row (an existing row is kept); Added.
    void AddSkin(const std::wstring& path, const std::wstring& referrer);
    // In a library session: the SHARED flag of the location's row; Added.
    void SetSkinShared(const std::wstring& location, int shared);
    // In a library session: the row an entry record names (found or added); Added.
    int AddSkinFromMetadata(API::MetaMap& record);
    // In a library session: the location's row goes (its entries lose it); Removed.
    void RemoveSkin(const std::wstring& location);
    // The location of the Echoverse loaded now: none yet.
    std::wstring GetCurrentLocation() { return std::wstring(); }
    bool IsAudioLocked() { return false; }
    std::wstring GetSkinForUnmatchedSong() { return std::wstring(); }
    int CheckForChanges() { return 0; }
    void ClearSkin() {}

    SnEvent Added;
    SnEvent Loaded;
    SnEvent CreationEnded;
    SnEvent Removed;

    SONVIA_RESERVED_SLOTS

private:
    API::ILibrary* Library();
    void FireAdded(const std::wstring& location);
    void FireAdded(const std::wstring& location, const std::wstring& name);

    API::ILibrary* mLibrary;
};

}  // namespace Sonvia::StandIns
