/*
 * Runs a PlaylistManager against a real library database and engine, with a host whose methods log
 * what the manager asks into vectors that tests compare. The fixture constructor opens the
 * library, gives the host borrowed pointers to it, the engine and the marshaller, and builds the
 * manager on that host, so all of these must outlive the manager. QueueEventLog subscribes to the
 * manager's events and keeps them as text in firing order. Query and Exec bypass the library
 * through short-lived connections to the same database file, so tests can check or plant rows on
 * their own.
 */
#include "PlaylistManagerTestSupport.h"

#include "FileSystemPath.h"
#include "CppSQLite3DB.h"
#include "CppSQLite3Query.h"
#include "LibrarySession.h"
#include "WebClient.h"
#include "errors/SkinException.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "model/PlaylistViewColumn.h"
#include "model/QueueEventArgs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace Sonvia::Testing {

// ---- TestPlaylistHost --------------------------------------------------------------------

std::wstring TestPlaylistHost::GetSkinForUnmatchedSong()
{
    skinCalls.push_back(L"unmatched");
    return unmatchedSkin;
}

int TestPlaylistHost::CheckForChanges()
{
    skinCalls.push_back(L"check");
    return changesAnswer;
}

// The call is logged before the outcome is decided, so a failing load shows up in skinCalls too,
// while currentSkin keeps its earlier value.
bool TestPlaylistHost::LoadSkin(const std::wstring& path, bool, bool)
{
    skinCalls.push_back(L"load:" + path);
    if (!skinFailure.first.empty()) {
        // The failure works once: it is copied out and cleared before the throw, since nothing
        // after the throw runs. With skinFailure set to (L"broken", 1), the first load throws and
        // the next one succeeds.
        const std::pair<std::wstring, int> failure = skinFailure;
        skinFailure = {};
        throw Services::SkinException(failure.first, failure.second);
    }
    currentSkin = path;
    return true;
}

void TestPlaylistHost::ClearSkin()
{
    skinCalls.push_back(L"clear");
    currentSkin.clear();
}

int TestPlaylistHost::AddSkinFromMetadata(API::MetaMap& record)
{
    // The callback runs before the session is opened, so it may use the library without this
    // method's session in the way. Unlike AddSkin and SetSkinShared, this method needs library to
    // be set.
    if (skinAsked)
        skinAsked();
    Services::LibrarySession session(*library);
    return library->GetOrAddSkinId(record);
}

void TestPlaylistHost::RemoveSkin(const std::wstring& path)
{
    skinCalls.push_back(L"remove:" + path);
    {
        // The inner block ends the session before SkinRemoved fires, so handlers find the row
        // already deleted and this session closed.
        Services::LibrarySession session(*library);
        library->DeleteSkin(library->FindSkinId(path));
    }
    SkinRemoved.Fire(nullptr, false);
}

int TestPlaylistHost::PushStatus(const std::wstring& text)
{
    statusCalls.push_back(L"push:" + text);
    // The index is the length of the shared log, which ClearStatus also extends. A push into an
    // empty log returns 1; after clearing it, the next push returns 3, not 2.
    return static_cast<int>(statusCalls.size());
}

void TestPlaylistHost::ClearStatus(int index)
{
    statusCalls.push_back(L"clear:" + std::to_wstring(index));
}

void TestPlaylistHost::RunPendingCalls()
{
    if (marshaller != nullptr)
        marshaller->RunPending();
}

void TestPlaylistHost::AddSkin(const std::wstring& path, const std::wstring& referrer)
{
    skinCalls.push_back(L"add:" + path);
    // Without a library the call is still logged, but no row is written.
    if (library != nullptr) {
        Services::LibrarySession session(*library);
        library->AddSkin(path, referrer);
    }
}

void TestPlaylistHost::SetSkinShared(const std::wstring& path, int shared)
{
    skinCalls.push_back(L"shared:" + path);
    if (library != nullptr) {
        Services::LibrarySession session(*library);
        library->SetSkinShared(library->FindSkinId(path), shared);
    }
}

Services::PlaylistHost::SkinFileCheck TestPlaylistHost::GetSkinPackageFileCheck()
{
    return [check = checkSkinFile](int descriptor, const IO::ReadWatch*) {
        return check ? check(descriptor) : std::wstring(L"no Echoverse is read here");
    };
}

std::wstring TestPlaylistHost::FindLocalSkin(const std::wstring& name)
{
    skinCalls.push_back(L"find:" + name);
    return std::wstring();
}

Services::SkinPackageReader TestPlaylistHost::GetEchoverseReader()
{
    if (readSkin)
        return readSkin;
    return [](const std::wstring&) -> Services::SkinPackageInfo { throw Exception(L"no Echoverse is read here"); };
}

void TestPlaylistHost::FetchPackage(const std::wstring&, const std::wstring&, Helpers::FetchDone done)
{
    // The callback runs on the calling thread before this method returns, so callers must have
    // their state ready before they ask for a fetch.
    done(Helpers::FetchedFile());
}

bool TestPlaylistHost::DownloadFile(const std::wstring& url, const std::wstring& path, std::size_t maxBytes,
                                    const std::atomic<bool>* stop)
{
    {
        // The lock covers only the append and is released before the transfer, so a slow download
        // does not hold up another thread's entry. Because the entry comes first, a failed or
        // stopped transfer is listed as well. Read downloads under the same lock while an import
        // may be running.
        std::lock_guard<std::mutex> guard(downloadsLock);
        downloads.emplace_back(url, path);
    }
    return Net::WebClient::FileTransfer()(url, path, maxBytes, stop);
}

bool TestPlaylistHost::QueuePlaylistUpload(const std::wstring& name, const std::wstring& path, bool)
{
    uploads.emplace_back(name, path);
    return true;
}

std::string ReadTextFile(const std::string& path)
{
    // Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an
    // empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be read right after the call. Earlier content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// ---- QueueEventLog -------------------------------------------------------------------------

std::wstring Queue(const std::wstring& name, int id, int index)
{
    // Queue(L"UpdatePlaylist", 3, 0) gives "UpdatePlaylist(3,0)". The recorder builds its entries
    // with this same function, so a test's expected text always matches the logged form.
    return name + L"(" + std::to_wstring(id) + L"," + std::to_wstring(index) + L")";
}

// Ties one event to the log for as long as it lives: it subscribes on construction and
// unsubscribes on destruction. It holds references to both, so a QueueEventLog must be destroyed
// before the manager whose events it watches.
class QueueEventLog::Recorder : public API::IEventHandler {
public:
    Recorder(QueueEventLog& log, SnEvent& event, std::wstring name) : mLog(log), mEvent(event), mName(std::move(name))
    {
        mEvent.Subscribe(this);
    }
    ~Recorder() override { mEvent.Unsubscribe(this); }

    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        // Null or other argument types make the cast yield null, and the entry is then the bare
        // event name without "(id,index)".
        auto* queue = dynamic_cast<Services::QueueEventArgs*>(args);
        std::wstring entry = queue != nullptr ? Queue(mName, queue->GetPlaylistId(), queue->GetIndex()) : mName;
        // The probe runs while the event is still being delivered and before the entry is stored,
        // so an event fired from inside the probe would be logged ahead of this one.
        if (mLog.probe)
            entry += mLog.probe();
        mLog.mEntries.push_back(entry);
        return 0;
    }
    SONVIA_RESERVED_SLOTS

private:
    QueueEventLog& mLog;
    SnEvent& mEvent;
    std::wstring mName;
};

QueueEventLog::QueueEventLog(Services::PlaylistManager& manager)
{
    const std::pair<SnEvent*, const wchar_t*> events[] = {
        {&manager.AddPlaylist, L"AddPlaylist"},
        {&manager.DeletePlaylist, L"DeletePlaylist"},
        {&manager.PlaylistListChange, L"PlaylistListChange"},
        {&manager.UpdatePlaylist, L"UpdatePlaylist"},
        {&manager.UpdatePlaylistItem, L"UpdatePlaylistItem"},
        {&manager.PlaylistVisibilityChange, L"PlaylistVisibilityChange"},
        {&manager.FocusedPlaylistChange, L"FocusedPlaylistChange"},
        {&manager.ActivePlaylistChange, L"ActivePlaylistChange"},
        {&manager.QueueStateChange, L"QueueStateChange"},
        {&manager.ViewOnlinePlaylist, L"ViewOnlinePlaylist"},
    };
    // Each recorder sits behind its own pointer because the event is given its address, which must
    // not change when the vector grows.
    for (const auto& [event, name] : events)
        mRecorders.push_back(std::make_unique<Recorder>(*this, *event, name));
}

// Defaulted here rather than in the header because destroying the recorders needs the complete
// Recorder type.
QueueEventLog::~QueueEventLog() = default;

std::vector<std::wstring> QueueEventLog::Take()
{
    // Swapping empties the log, so each Take returns only the entries since the previous one.
    std::vector<std::wstring> taken;
    taken.swap(mEntries);
    return taken;
}

// ---- PlaylistManagerTest ------------------------------------------------------------------

PlaylistManagerTest::PlaylistManagerTest()
{
    const fs::path dataFolder = fs::path(home.Path("data")) / "SONVIA";
    // SQLite can create the database file but not the folders above it, so they are made first.
    fs::create_directories(dataFolder);
    databasePath = (dataFolder / "SONVIA.db").string();

    Services::LibraryServices services;
    // The map is searched at the time of the read, so a test can register packages after
    // construction. A location that was not registered throws.
    services.readPackage = [this](const std::wstring& location) {
        const auto found = packages.find(location);
        if (found == packages.end())
            throw Exception(L"no such package");
        return found->second;
    };
    services.skinDownloadUrl = [] { return std::wstring(L"http://127.0.0.1:1/skins/"); };
    services.busyTimeoutMs = 10000;
    library = std::make_unique<Services::Library>(Helpers::FromUtf8(databasePath), services);
    library->Initialize();

    // The host is filled in before the manager is built, since the manager's constructor receives
    // it and may already call it.
    playlistHost.library = library.get();
    playlistHost.engine = engine.get();
    playlistHost.marshaller = &marshaller;
    playlistHost.tempFolder = sonvia::PathText(home.Path("Temp"));
    manager = std::make_unique<Services::PlaylistManager>(playlistHost);
}

PlaylistManagerTest::~PlaylistManagerTest()
{
    // The engine first: a song that ends while it closes may still ask the
    // manager for the next one.
    if (started) {
        engine->Close();
        // The base class destructor runs after this one, so the flag must already say that the
        // engine is closed.
        started = false;
    }
    // The manager reaches the library through the host, so it is closed and destroyed while the
    // library is still open.
    manager->Close();
    manager.reset();
    library->Close();
}

void PlaylistManagerTest::StartAll()
{
    Start();
    manager->Initialize();
}

int PlaylistManagerTest::ImportList(const std::wstring& location, const std::wstring& extension,
                                    const std::wstring& referrer)
{
    bool done = false;
    int made = -1;
    manager->ImportPlaylistFile(location, extension, referrer, [&](int id) {
        made = id;
        done = true;
    });
    // A wait that runs out gives -1; otherwise the id from the callback is returned unchanged.
    return PumpUntil([&] { return done; }) ? made : -1;
}

bool PlaylistManagerTest::WaitForListImports()
{
    return PumpUntil([this] { return !manager->IsImportingPlaylistFiles(); });
}

std::wstring PlaylistManagerTest::Wav(const std::string& name, double seconds)
{
    return Helpers::FromUtf8(WriteWav(name, 2, seconds));
}

int PlaylistManagerTest::AddSong(const std::wstring& location, std::map<API::Metadata_Type, std::wstring> values,
                                 bool intoLibraryPlaylist)
{
    Services::LibrarySession session(*library);
    API::MetaMap record;
    record[API::LOCATION] = location;
    // The given values are applied after the location, so an API::LOCATION among them replaces the
    // one in the record, but not the location passed to the library.
    for (const auto& [key, value] : values)
        record[key] = value;
    return library->AddSong(location, record, intoLibraryPlaylist);
}

int PlaylistManagerTest::AppendEntry(int playlistId, int songId, int skinId)
{
    Services::LibrarySession session(*library);
    return library->AppendPlaylistEntry(playlistId, songId, skinId);
}

int PlaylistManagerTest::CreatePlaylistRow(const std::wstring& name)
{
    return library->CreatePlaylist(name);
}

int PlaylistManagerTest::AddSkin(const std::wstring& location, const std::wstring& name, const std::wstring& uuid)
{
    // A web Echoverse is known by its address until it is downloaded: no package is read for it.
    if (Services::IsWebLocation(location)) {
        Exec("INSERT INTO SKIN (LOCATION, NAME, UUID, AUTHOR) VALUES ('" + Helpers::ToUtf8(location) + "', '" +
             Helpers::ToUtf8(name) + "', '" + Helpers::ToUtf8(uuid) + "', 'someone');");
        Services::LibrarySession session(*library);
        return library->FindSkinId(location);
    }
    Services::SkinPackageInfo package;
    package.hasManifest = true;
    package.properties["name"] = name;
    package.properties["uuid"] = uuid;
    package.properties["author"] = L"someone";
    // The package must be in the map before the library's AddSkin, which reads it through the
    // readPackage callback. Adding the same location again replaces the registered package.
    packages[location] = package;
    Services::LibrarySession session(*library);
    return library->AddSkin(location, L"");
}

std::vector<std::string> PlaylistManagerTest::Query(const std::string& sql)
{
    CppSQLite3DB raw;
    raw.setBusyTimeout(10000);
    raw.open(databasePath.c_str());
    std::vector<std::string> rows;
    {
        // The block destroys the query before the connection closes, because SQLite will not close
        // a connection cleanly while a statement is open.
        CppSQLite3Query query = raw.execQuery(sql.c_str());
        for (; !query.eof(); query.nextRow()) {
            std::string row;
            for (int field = 0; field < query.numFields(); ++field) {
                if (field > 0)
                    row += "|";
                // NULL fields read as empty text, so a row of 5, NULL and x becomes "5||x".
                row += query.getStringField(field, "");
            }
            rows.push_back(row);
        }
    }
    raw.close();
    return rows;
}

void PlaylistManagerTest::Exec(const std::string& sql)
{
    CppSQLite3DB raw;
    raw.setBusyTimeout(10000);
    raw.open(databasePath.c_str());
    raw.execDML(sql.c_str());
    raw.close();
}

std::vector<std::wstring> PlaylistManagerTest::Names(int playlistId)
{
    // Entry by entry: reading the whole playlist through GetPlaylist would
    // clear the search filter.
    std::vector<std::wstring> names;
    // The loop has no count and stops at the first index without an entry: with two cached entries
    // it asks for 0, 1 and 2 and returns two names.
    for (int index = 0;; ++index) {
        Services::PlaylistItem* entry = manager->GetItemAt(playlistId, index);
        if (entry == nullptr)
            return names;
        names.push_back(entry->GetMeta(Services::PlaylistViewColumn::SONG_NAME));
    }
}

std::wstring PlaylistManagerTest::NameAt(int playlistId, int index)
{
    Services::PlaylistItem* entry = manager->GetItemAt(playlistId, index);
    // The marker tells a missing entry apart from one whose song name is empty.
    return entry != nullptr ? entry->GetMeta(Services::PlaylistViewColumn::SONG_NAME) : L"(none)";
}

}  // namespace Sonvia::Testing
