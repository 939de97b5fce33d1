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

namespace Helpers {
class JobProgress;
}

namespace IO {
struct ReadWatch;
class ZipContainer;
}

namespace Services {

class Library;
class ListImportQueue;
class PathManager;
class SkinLoad;
class SkinManagerHost;

// The Echoverse manager ("Echoverse Manager"): knows the current Echoverse
// (the package last loaded or saved, its name and manifest), keeps the
// registry of package stream handlers through which packages are read and
// written, chooses an Echoverse for a song without one, installs the default
// Echoverse, loads, saves, imports and removes packages with their library
// rows, and serves the command group "ev".
//
// Everything runs on the GUI thread but the reading of a package for a load,
// which runs on a thread of the manager's own (see LoadSkin), and the static
// readers, which any thread may call. The events are fired on the GUI thread
// without marshalling, so subscribers run inside the operation that fires
// them. Their argument is a SkinEventArgs. Failures are SkinException (flag 1
// only for a web Echoverse that is gone from the server).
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

    // What a run that ended in the middle of a load left beside the visual
    // folder of `paths`, removed (told in the log). Only the start of the one
    // player, before any load: every stage there goes, and another run of
    // the program may be at a load of its own. How many went.
    static int RemoveLeftStages(const PathManager& paths);

    // ---- IService: follows the options; the current Echoverse is none ----------
    void Initialize() override;
    // Ends a load under way, which leaves nothing of itself, also when its
    // thread has not ended by the time the program does.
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
    // The current Echoverse read again (its motion for the engine's new
    // sources); a load under way sends it once it is in, and what is current
    // is read again only when that load did not make it.
    void ReloadCurrentSkin() override;

    // ---- handler registry (not owned; ordered by the names' character codes) ------------
    // Throws "A handler is already registered for: <name>".
    void RegisterHandler(const std::wstring& name, API::IStreamHandler* handler);
    // Throws "The handler <name> does not exist".
    API::IStreamHandler* GetHandler(const std::wstring& name) const;
    // Loads under way stop (their window is going).
    void UnregisterHandler(const std::wstring& name);
    // The handler name of a package entry ("motion" of "motion/a.bin"; the
    // name itself without a "/"); `entry` is left as the rest ("a.bin").
    static std::wstring SplitEntryName(std::wstring& entry);
    // The names of the handlers registered (and not null), each with whether
    // it reads one entry (IStreamHandler::IsSingleEntry), with which any
    // thread reads packages as this manager does. Throws as GetHandler
    // without a manifest handler, "Manifest handler not found" for a null one.
    using HandlerNames = std::map<std::wstring, bool>;
    HandlerNames GetHandlerNames() const;
    // A stage of each handler that reads away from the GUI thread, by name.
    using HandlerStages = std::map<std::wstring, std::unique_ptr<API::IStreamStage>>;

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
    // The same on any thread, without asking whether the handlers are there.
    static bool ReadPackageParts(const std::wstring& path, std::unique_ptr<IO::SkinManifest>* manifest,
                                 std::vector<unsigned char>* thumbnail);
    // Null when the package has no manifest.
    std::unique_ptr<IO::SkinManifest> ReadPackageManifest(const std::wstring& path);
    // What the library records of a package (its reader of packages).
    SkinPackageInfo ReadLibraryPackageInfo(const std::wstring& path);
    // The same on any thread, read with those handlers.
    static SkinPackageInfo ReadLibraryPackageInfo(const std::wstring& path, const HandlerNames& names);
    // What the library records of a package found whole already; any thread.
    static SkinPackageInfo ReadLibraryInfo(const std::wstring& path);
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
    // Both on any thread, read with those handlers. The reading looks at
    // `watch` (when given) all along.
    static std::wstring CheckPackage(const std::wstring& path, const HandlerNames& names,
                                     const IO::ReadWatch* watch = nullptr);
    static std::wstring CheckOpenedPackage(IO::ZipContainer& container, const HandlerNames& names);
    // The same for the package file open at `descriptor` (which stays the
    // caller's), as an add-on package's Echoverse is checked before anything
    // of it is written; the second on any thread, looking at `watch` (when
    // given) all along.
    std::wstring CheckPackageFile(int descriptor);
    static std::wstring CheckPackageFile(int descriptor, const HandlerNames& names,
                                         const IO::ReadWatch* watch = nullptr);
    // Opens the package into `container` through `open`, where it stays open
    // to be read, and checks it: CheckPackage's answer; any thread.
    using PackageOpening = std::function<void(IO::ZipContainer&)>;
    static std::wstring OpenChecked(IO::ZipContainer& container, const PackageOpening& open, const HandlerNames& names);
    // The first half of OpenChecked: why the container cannot open the package ("" when it opened it).
    static std::wstring OpenForReading(IO::ZipContainer& container, const PackageOpening& open);
    // A load's reading of a package file: CheckPackage's reading and, only
    // when that finds it whole, `beforeRead` and ReadPackageEntries. Null,
    // with `wrong` telling why, when it is not whole: no handler read any of
    // it then. What ReadPackageEntries throws passes.
    std::unique_ptr<IO::SkinManifest> ReadWholePackage(const std::wstring& path, std::wstring& wrong,
                                                       const std::function<void()>& beforeRead = nullptr);

    // ---- loading and the current Echoverse -------------------------------------------------
    // Makes the package at `path` (a file, or an http, https or ftp address)
    // the current Echoverse. The package is read away from the GUI thread, on
    // a thread of the manager's own, and made current on the GUI thread once
    // read, with the status bar telling how far it got and offering Cancel;
    // `done` (when given) then runs there with whether it loaded, also when it
    // did not (once, unless the program closes first). Without an event
    // marshaller all of it happens before this returns. True when the package
    // loaded before this returned; false when it was refused at once (a load
    // is being made current, or the changes check said stop) or loads later.
    // The package is checked whole first (CheckPackage): one that is not is
    // told to the user with the file and why, and its library row goes; a
    // file in the skins folder is kept aside as "<name>.bad" (".bad.1", ...
    // beside older ones), a file elsewhere stays; with package key settings
    // that cannot be parsed nothing is touched. A handler that cannot read its entry is told as
    // such. Either way the current Echoverse stays as it was, and so do the
    // engine's motion and room and the visual folder, also for a package
    // refused at its last step (its visual files cannot take the visual
    // folder's place, the library cannot record it). So does it when
    // another Echoverse is loaded, cleared or asked for before this one is
    // in, when the user cancels, and when the program closes: nothing of
    // this one is kept then (no visual file, no row). Only a live stream of
    // the package plays (`playStream`), and only when the user chose nothing
    // to play meanwhile.
    // An address loads its copy in the skins folder, and `path` becomes that
    // copy's path; a copy still to be fetched comes in away from the GUI
    // thread and loads then, unless another Echoverse, a song or a stop was
    // asked for meanwhile. Either way the entries paired with the address
    // follow the copy and the address's row goes. A fetch that fails is told
    // with the address and why; when nothing was asked for meanwhile the
    // current Echoverse is cleared, and an address the server has no package
    // for loses its row.
    bool LoadSkin(std::wstring& path, bool checkChanges, bool playStream,
                  std::function<void(bool loaded)> done = nullptr);
    // A load was asked for whose end has not come.
    bool IsLoading() const { return !mPendingLoads.empty(); }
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
    // A load asked for before stops: it does not take the saved one's place.
    std::wstring SaveSkin(std::wstring& path, bool replace);
    // Rewrites the package with the logged-in user as its manifest's "author"
    // (every other entry copied as it is) and updates its library row.
    void SetAuthorToCurrentUser(const std::wstring& path);
    // Drops the rows of local packages that are gone and records every package
    // of the skins folder.
    void ImportSkins();
    // Records the package (an existing row stays) and fires Added; `read`,
    // when given, is what was read of it already (nothing is read then).
    void AddSkin(const std::wstring& path, const std::wstring& referrer, const SkinPackageInfo* read = nullptr);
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
    bool LoadWebSkin(std::wstring& path, bool checkChanges, bool playStream, std::function<void(bool)> done);
    // A load of a local package asked for as `asked` (see LoadSkin): its
    // reading starts. True when it was made current before this returned.
    struct PendingLoad;
    bool StartLoad(const std::wstring& path, bool playStream, const PlayChoices::Echoverse& asked,
                   std::function<void(bool)> done);
    // GUI thread, once the load's reading ended: it is made current when it
    // is still wanted; `done` runs.
    void FinishLoad(SkinLoad& load, const std::shared_ptr<PendingLoad>& pending);
    // What the load read becomes current; false when it was refused (told).
    bool ApplyLoad(SkinLoad& load, PendingLoad& pending);
    // The handlers read what the load read: those without a stage from the
    // package (`container`, open and checked, or the load's file opened
    // again), the others from their stages. What may fail comes first: every
    // handler takes its stage (TakeStage), those without one read, and
    // `beforeApply` runs; then every stage is applied. A failure before that
    // puts back what the stages' handlers took, so that they stay as they
    // were. Throws SkinException; what `beforeApply` throws passes.
    void ApplyRead(SkinLoad& load, IO::ZipContainer* container, const std::function<void()>& beforeApply = nullptr);
    HandlerStages NewStages() const;
    // Another Echoverse is shown (loaded, cleared, made) or asked for: the
    // loads asked for before it stop where they are.
    void ShowEchoverse();
    PlayChoices::Echoverse AskEchoverse();
    void StopPendingLoads();
    // Closes the loads' queue: the reading under way is let go, and no load
    // asked for ends any more.
    void EndLoads();
    // Removes the folders this run's loads read visual files into, and keeps
    // the loads under way from adding to them.
    void RemoveLoadStages();
    // The entries paired with the address follow its copy in the skins
    // folder, and the address's row goes.
    void FollowLocalCopy(const std::wstring& location, const std::wstring& local);
    // A web Echoverse to be loaded could not be had: told; see LoadSkin.
    void OnWebSkinMissing(const std::wstring& location, const Helpers::FetchedFile& fetched,
                          const PlayChoices::Echoverse& asked);
    // A load asked for earlier whose package came in now: what it throws is told.
    void LoadFetched(const std::wstring& local, bool checkChanges, bool playStream, std::function<void(bool)> done);
    // Tells the user the package cannot be read and why; see LoadSkin.
    void OnUnreadablePackage(const std::wstring& path, const std::wstring& why);
    void RemoveSkin(const std::wstring& path, bool deleteFile);
    void FireEvent(SnEvent& event, const std::wstring& name, const std::wstring& location,
                   IO::SkinManifest* manifest);
    void BeginReadAll();
    void EndReadAll();
    // A manifest of a format this program reads (the major number not above ours).
    static bool IsReadableFormat(const IO::SkinManifest& manifest);
    // What the library records of a package with that manifest.
    static void FillLibraryInfo(const IO::SkinManifest& manifest, SkinPackageInfo& info);
    // Why no handler of those reads the entry ("it holds ..., which is no
    // part of an Echoverse"): "" when its handler is registered and the entry
    // has the shape the handler reads (a handler of one entry its own name,
    // one of a folder a name inside it).
    static std::wstring EntryRefusal(const std::wstring& entry, const HandlerNames& names);
    friend class SkinLoad;

    SkinManagerHost& mHost;
    int mUnmatchedSongsMode = 1;
    std::unique_ptr<IO::SkinManifest> mManifest;
    std::wstring mLocation;
    std::wstring mName;
    std::map<std::wstring, API::IStreamHandler*> mHandlers;
    bool mCreating = false;
    bool mCheckingChanges = false;
    // A load is being made current.
    bool mLoading = false;
    OnOptionsUpdateHandler mOptionsHandler;
    PropertyCollection* mOptions = nullptr;
    // The loads asked for whose end has not come, oldest first.
    std::vector<std::shared_ptr<PendingLoad>> mPendingLoads;
    // The engine asked for the current Echoverse's motion again while one
    // was being made current, or while others were read.
    bool mReloadAfterLoad = false;
    bool mReloadUnlessLoaded = false;
    // Last: its thread is let go before the rest of the manager goes.
    std::unique_ptr<ListImportQueue> mLoads;
};

}  // namespace Services
}  // namespace Sonvia
