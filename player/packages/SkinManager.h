#pragma once

#include "IStreamHandler.h"
#include "SkinManifest.h"
#include "SkinPackageInfo.h"

#include "api/ICommandGroup.h"
#include "api/IEventHandler.h"
#include "api/IService.h"
#include "engine/EngineSkinSource.h"
#include "events/SnEvent.h"
#include "helpers/WebFileFetch.h"
#include "manager/PlayChoices.h"
#include "metadata/MetaMap.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia {

class PropertyCollection;
class PropertyEventArgs;
class PropertyMap;

namespace IO {
class ZipContainer;
}

namespace Services {

class Library;
class SkinManagerHost;

// The Echoverse manager ("Echoverse Manager"): knows the current Echoverse
// (the package last loaded or saved, its name and manifest), keeps the
// registry of package stream handlers through which packages are read and
// written, chooses an Echoverse for a song without one, installs the default
// Echoverse, loads, saves, imports and removes packages with their library
// rows, and serves the command group "ev".
//
// Everything runs on the GUI thread; the events are fired there without
// marshalling, so subscribers run inside the operation that fires them. Their
// argument is a SkinEventArgs. Failures are SkinException (flag 1 only for a
// web Echoverse that is gone from the server).
class SkinManager : public API::IService, public ICommandGroup, public EngineSkinSource {
public:
    // Names of the handlers the main window registers.
    static constexpr const wchar_t* ManifestHandlerName = L"manifest.xml";
    static constexpr const wchar_t* ThumbnailHandlerName = L"thumbnail.jpg";
    // The built-in packages of the application data folder.
    static constexpr const wchar_t* DefaultSkinFile = L"8846d764-d1f2-46f1-ba5d-cf3c670429b9.sns";
    static constexpr const wchar_t* SceneTemplateFile = L"58b90c3c-5719-4563-8d19-97d9fd88b5f1.sns";
    static constexpr const wchar_t* MotionHandlerName = L"motion";
    static constexpr const wchar_t* VisualHandlerName = L"visual";
    // The largest "thumbnail.jpg" a package may hold.
    static constexpr std::size_t MaxThumbnailBytes = 8u << 20;
    // The largest any other entry may inflate to: no larger than a whole package fetched.
    static constexpr std::size_t MaxEntryBytes = 256u << 20;

    explicit SkinManager(SkinManagerHost& host);
    ~SkinManager() override;
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // ---- IService: follows the options; the current Echoverse is none ----------
    void Initialize() override;
    void Close() override;
    const char* GetName() override { return "Echoverse Manager"; }

    // ---- "ev" ------------------------------------------------------------------------
    // False for every command.
    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override;
    // "load" with "baseUrl" (an http, https or ftp address of a package),
    // "referrer" and "stream" (when empty, the package's live stream plays):
    // brings the package into the skins folder (fetched away from the GUI
    // thread unless it lies there already) and loads it once it is in, unless
    // another Echoverse, a song or a stop was asked for meanwhile; with
    // ICommandGroup::PlayWhenIdleKey the current entry then plays when nothing
    // does and nothing was asked of the player meanwhile. "returnValue" is the
    // path the package has or will have there. A fetch that fails is told
    // with the address and why; a refused address shows "Failed to Load
    // Echoverse: <address>" and sets no "returnValue". True for "load"
    // whatever happened; false for anything else. Nothing a command asks
    // deletes a file.
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) override;

    // ---- the engine service ------------------------------------------------------------
    API::IEvent* GetPreLoadEvent() override { return &PreLoad; }
    void ReloadCurrentSkin() override;

    // ---- handler registry (not owned; ordered by the names' character codes) ------------
    // Throws "A handler is already registered for: <name>".
    void RegisterHandler(const std::wstring& name, API::IStreamHandler* handler);
    // Throws "The handler <name> does not exist".
    API::IStreamHandler* GetHandler(const std::wstring& name) const;
    void UnregisterHandler(const std::wstring& name);
    // The handler name of a package entry ("motion" of "motion/a.bin"; the
    // name itself without a "/"); `entry` is left as the rest ("a.bin").
    static std::wstring SplitEntryName(std::wstring& entry);

    // ---- choice of an Echoverse for a song without one -----------------------------------
    // 0 a random library Echoverse, 1 the default one, 2 (and any other value) the current one.
    int GetUnmatchedSongsMode() const { return mUnmatchedSongsMode; }
    // Clamped to 0..2.
    void SetUnmatchedSongsMode(int mode);
    // A random SKIN row's location; "" when the library has none.
    std::wstring GetRandomSkinLocation();
    // What to load with a song that has none (may be empty, or a web address).
    std::wstring GetSkinForUnmatchedSong();
    // The option "skins"/"DefaultSkin"; "" when unset.
    std::wstring GetDefaultSkin() const;
    // Stores the path as the default when a file exists there; otherwise nothing.
    void SetDefaultSkin(const std::wstring& path);
    // Copies the built-in default package into the skins folder, records it and
    // makes it the default. Throws Exception "Default Echoverse not found".
    void InstallDefaultSkin();
    // Options loaded (0): reads "UnmatchedSongs". About to be saved (1): writes
    // it, and installs the default Echoverse when there is none.
    void OnOptionsUpdate(PropertyEventArgs* args);

    // ---- reading packages --------------------------------------------------------------
    // The manifest and the raw "thumbnail.jpg" bytes of a package (a null
    // out-pointer skips that part; a thumbnail above MaxThumbnailBytes is left
    // out). False when a manifest was asked for and the package has none.
    // Throws when the package cannot be opened or the manifest or thumbnail
    // handler is missing.
    bool ReadPackageInfo(const std::wstring& path, std::unique_ptr<IO::SkinManifest>* manifest,
                         std::vector<unsigned char>* thumbnail);
    // Null when the package has no manifest.
    std::unique_ptr<IO::SkinManifest> ReadPackageManifest(const std::wstring& path);
    // What the library records of a package (its reader of packages).
    SkinPackageInfo ReadLibraryPackageInfo(const std::wstring& path);
    // The first song of the manifest that is an http or ftp location; "" when none.
    static std::wstring GetStreamLocation(const IO::SkinManifest& manifest);
    // Lets every handler read the entries of an opened package: the manifest
    // first, then every other entry in archive order. The manifest read, or
    // null when the package has none. Throws SkinException (naming `path`,
    // the package's file, where given); the current Echoverse is not touched.
    std::unique_ptr<IO::SkinManifest> ReadPackageEntries(IO::ZipContainer& container,
                                                         const std::wstring& path = std::wstring());
    // Why the file is no whole Echoverse package: "" when it is one. The
    // container must open it (each entry's header agreeing with the
    // archive's list); every entry must be one a registered handler reads,
    // inflate whole (its CRC checked) and stay under MaxEntryBytes
    // (MaxThumbnailBytes for the thumbnail); the one manifest must read as
    // a manifest of a format this program reads, with a name and a uuid; each
    // motion entry must be one the motion handler knows and hold exactly its
    // samples; each visual entry must be one the visual handler takes whole
    // (its name, its time line or text). Nothing current changes: a load
    // runs the same reading before any handler reads, and refuses what it
    // would pass over.
    std::wstring CheckPackage(const std::wstring& path);
    // The same for a package opened here; rewinds it.
    std::wstring CheckOpenedPackage(IO::ZipContainer& container);
    // The same for the package file open at `descriptor` (which stays the
    // caller's), as an add-on package's Echoverse is checked before anything
    // of it is written.
    std::wstring CheckPackageFile(int descriptor);
    // A load's reading of a package file: CheckPackage's reading and, only
    // when that finds it whole, `beforeRead` and ReadPackageEntries. Null,
    // with `wrong` telling why, when it is not whole: no handler read any of
    // it then. What ReadPackageEntries throws passes.
    std::unique_ptr<IO::SkinManifest> ReadWholePackage(const std::wstring& path, std::wstring& wrong,
                                                       const std::function<void()>& beforeRead = nullptr);

    // ---- loading and the current Echoverse -------------------------------------------------
    // Makes the package at `path` (a file, or an http, https or ftp address)
    // the current Echoverse. False when refused (a load runs, or the changes
    // check said stop) or when the package is not whole (CheckPackage; read
    // before PreLoad fires and any handler reads: the user is told the file
    // and why, and the library row goes; a file in the skins folder is kept
    // aside as "<name>.bad" (".bad.1", ... beside older ones), a file
    // elsewhere stays; with package key settings that cannot be parsed
    // nothing is touched). Other failures throw
    // SkinException and leave the current Echoverse as it was.
    // An address loads its copy in the skins folder, and `path` becomes that
    // copy's path; a copy still to be fetched comes in away from the GUI
    // thread (false now) and loads then, unless another Echoverse, a song or
    // a stop was asked for meanwhile. Either way the entries paired with the
    // address follow the copy and the address's row goes. A fetch that fails
    // is told with the address and why; when nothing was asked for meanwhile
    // the current Echoverse is cleared, and an address the server has no
    // package for loses its row.
    bool LoadSkin(std::wstring& path, bool checkChanges, bool playStream);
    // Fires ChangesCheck; the flag a subscriber set (0 = go on). Not re-entrant.
    int CheckForChanges();
    void BeginCreate(bool notify);
    void EndCreate(bool notify);
    // Forgets the current Echoverse.
    void ClearSkin();
    const std::wstring& GetCurrentLocation() const { return mLocation; }
    const std::wstring& GetCurrentName() const { return mName; }
    // Never null after Initialize.
    IO::SkinManifest* GetCurrentManifest() const { return mManifest.get(); }
    bool IsCreating() const { return mCreating; }

    // ---- saving, importing, removing ------------------------------------------------------
    // Writes the current Echoverse into the skins folder (".sns" appended when
    // the name does not end so) through every handler, records it and makes it
    // current; with `replace` it takes the previous package's place in every
    // playlist (and as the default) and the previous file goes. `path` is set to
    // the path written, which is returned. Throws SkinException "An error
    // occurred while saving the Echoverse." (nothing written, nothing recorded).
    std::wstring SaveSkin(std::wstring& path, bool replace);
    // Rewrites the package with the logged-in user as its manifest's "author"
    // (every other entry copied as it is) and updates its library row.
    void SetAuthorToCurrentUser(const std::wstring& path);
    // Drops the rows of local packages that are gone and records every package
    // of the skins folder.
    void ImportSkins();
    // Records the package (an existing row stays) and fires Added.
    void AddSkin(const std::wstring& path, const std::wstring& referrer);
    // The SKIN id for a web playlist entry's record (-1 when it names none); fires Added.
    int AddSkinFromMetadata(API::MetaMap& metadata);
    void SetSkinShared(const std::wstring& location, int shared);
    // Deletes the package file (never a web address) and its row; fires Removed.
    void RemoveSkin(const std::wstring& path);
    // <skins>/<name>.sns when that file exists; "" otherwise (and for a name
    // that is no plain file name).
    std::wstring FindLocalSkin(const std::wstring& name);

    // Events, SkinEventArgs.
    SnEvent PreLoad;          // before a package is opened: location
    SnEvent Loaded;           // after a load: name, location, manifest
    SnEvent Added;            // a library row was added or changed: name, location, manifest
    SnEvent Removed;          // a package and its row went: name, location
    SnEvent Saved;            // name, location, manifest
    SnEvent Cleared;          // nothing current any more
    SnEvent CreationStarted;  // name, location, manifest
    SnEvent CreationEnded;    // name, location, manifest
    SnEvent ChangesCheck;     // a subscriber sets Flag to stop

    SONVIA_RESERVED_SLOTS

private:
    class OnOptionsUpdateHandler : public API::IEventHandler {
    public:
        SkinManager* mOwner = nullptr;
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS
    };

    Library& TheLibrary() const;
    PropertyMap* SkinOptions() const;
    std::wstring SkinsFolder() const;
    bool IsInSkinsFolder(const std::wstring& path) const;
    bool LoadWebSkin(std::wstring& path, bool checkChanges, bool playStream);
    // The entries paired with the address follow its copy in the skins
    // folder, and the address's row goes.
    void FollowLocalCopy(const std::wstring& location, const std::wstring& local);
    // A web Echoverse to be loaded could not be had: told; see LoadSkin.
    void OnWebSkinMissing(const std::wstring& location, const Helpers::FetchedFile& fetched,
                          const PlayChoices::Echoverse& asked);
    // A load asked for earlier whose package came in now: what it throws is told.
    void LoadFetched(const std::wstring& local, bool checkChanges, bool playStream);
    // Opens the package into `container` through `open` and checks it: CheckPackage's answer.
    std::wstring OpenChecked(IO::ZipContainer& container, const std::function<void(IO::ZipContainer&)>& open);
    // Tells the user the package cannot be read and why; see LoadSkin.
    void OnUnreadablePackage(const std::wstring& path, const std::wstring& why);
    void RemoveSkin(const std::wstring& path, bool deleteFile);
    void FireEvent(SnEvent& event, const std::wstring& name, const std::wstring& location,
                   IO::SkinManifest* manifest);
    void BeginReadAll();
    void EndReadAll();
    // The manifest entry of an opened package, wherever it lies; null when it
    // has none. What the handler throws passes.
    static std::unique_ptr<IO::SkinManifest> ReadManifestEntry(IO::ZipContainer& container,
                                                              API::IStreamHandler& manifestHandler);
    // A manifest of a format this program reads (the major number not above ours).
    static bool IsReadableFormat(const IO::SkinManifest& manifest);
    // The handler registered under the name; null when none.
    API::IStreamHandler* EntryHandler(const std::wstring& name) const;
    // Why no handler reads the entry ("it holds ..., which is no part of an
    // Echoverse"): "" when its handler is registered and the entry has the
    // shape the handler reads (a handler of one entry its own name, one of a
    // folder a name inside it).
    std::wstring EntryRefusal(const std::wstring& entry) const;

    SkinManagerHost& mHost;
    int mUnmatchedSongsMode = 1;
    std::unique_ptr<IO::SkinManifest> mManifest;
    std::wstring mLocation;
    std::wstring mName;
    std::map<std::wstring, API::IStreamHandler*> mHandlers;
    bool mCreating = false;
    bool mCheckingChanges = false;
    bool mLoading = false;
    OnOptionsUpdateHandler mOptionsHandler;
    PropertyCollection* mOptions = nullptr;
};

}  // namespace Services
}  // namespace Sonvia
