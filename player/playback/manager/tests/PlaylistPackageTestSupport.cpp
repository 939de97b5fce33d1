/*
 * Builds the world a playlist package test runs in and reads back what the code under test left
 * behind. Set-up writes a settings file into the test's home folder, starts the core and its
 * services on it, and routes engine callbacks through a marshaller that the test itself pumps;
 * tear-down undoes this in a fixed order. Between the two, helpers write songs, skins, packages
 * and playlists, while others read zip entries, file times, database rows and the rendered output.
 * Events raised meanwhile are turned into short strings in a log, so a test can compare them as
 * plain text.
 */
#include "FileSystemPath.h"
#include "PlaylistPackageTestSupport.h"

#include "CppSQLite3DB.h"
#include "CppSQLite3Query.h"
#include "EntryText.h"
#include "Library.h"
#include "LibrarySession.h"
#include "ManifestStreamHandler.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "ZipContainer.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "events/StatusEventArgs.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "model/PlaylistEventArgs.h"
#include "model/PlaylistViewColumn.h"
#include "model/QueueEventArgs.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include "AudioFixtures.h"
#include "IAudioEngine.h"
#include "IParameterEditor.h"
#include "SonviaAPI.h"
#include "TestMedia.h"

#include <wx/stream.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// The engine's output: 2 renders into <Temp>/output.wav as fast as it can.
constexpr int SaveOutputMode = 600;

std::string Utf8(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
}

// Fit for element text and for attribute values in double quotes; an apostrophe passes unchanged,
// so the result must not go between single quotes. Each input character is looked at once, so the
// ampersands added here are not escaped again: R&B gives R&amp;B.
std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// ---- ThumbnailBytesHandler -----------------------------------------------------------------

void* ThumbnailBytesHandler::Read(const std::wstring&, API::IStreamContainer& container)
{
    // The string leaves as a void pointer and has to come back through DeleteReadResult, which
    // casts it to the same type; deleting the bare pointer would not run the string's destructor.
    auto* data = new std::string;
    wxInputStream* in = container.GetInputStream();
    char block[4096];
    while (!container.Eof()) {
        in->Read(block, sizeof block);
        // Ends the loop when the stream yields nothing although the container does not report its
        // end; without this the loop would spin forever.
        if (in->LastRead() == 0)
            break;
        data->append(block, in->LastRead());
    }
    return data;
}

void ThumbnailBytesHandler::DeleteReadResult(void* result)
{
    delete static_cast<std::string*>(result);
}

// ---- EventLog ------------------------------------------------------------------------------

class EventLog::Recorder : public API::IEventHandler {
public:
    // The subscription lasts exactly as long as the recorder. Both the log and the event are held
    // by reference, so they must outlive it.
    Recorder(EventLog& log, SnEvent& event, std::wstring name) : mLog(log), mEvent(event), mName(std::move(name))
    {
        mEvent.Subscribe(this);
    }
    ~Recorder() override { mEvent.Unsubscribe(this); }

    // Playlist and queue arguments are appended to the followed name: playlist 3, index 0 under
    // the name X is logged as X(3,0). Arguments of another type, or null, fail all the casts and
    // leave the bare name.
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        std::wstring entry = mName;
        if (auto* queue = dynamic_cast<Services::QueueEventArgs*>(args)) {
            entry += L"(" + std::to_wstring(queue->GetPlaylistId()) + L"," + std::to_wstring(queue->GetIndex()) + L")";
        } else if (auto* online = dynamic_cast<Services::PlaylistEventArgs*>(args)) {
            entry += L"(" + std::to_wstring(online->GetPlaylistId()) + L"," + online->GetBaseUrl() + L"," +
                     std::to_wstring(online->GetFlag()) + L")";
        } else if (auto* status = dynamic_cast<StatusEventArgs*>(args)) {
            // Assigns rather than appends, so the name given to Follow does not appear in status
            // entries; they start with message: or status: instead.
            entry = (status->Kind == StatusEventArgs::Message ? L"message:" : L"status:") + status->Text;
        }
        mLog.mEntries.push_back(entry);
        return 0;
    }
    SONVIA_RESERVED_SLOTS

private:
    EventLog& mLog;
    SnEvent& mEvent;
    std::wstring mName;
};

// Constructor and destructor are defined here because Recorder is complete only in this file, and
// destroying the owned recorders needs the complete type.
EventLog::EventLog() = default;
EventLog::~EventLog() = default;

// Destroying the recorders unsubscribes them. Entries already logged stay and can still be taken.
void EventLog::StopFollowing()
{
    mRecorders.clear();
}

void EventLog::Follow(SnEvent& event, const std::wstring& name)
{
    mRecorders.push_back(std::make_unique<Recorder>(*this, event, name));
}

// The swap leaves the log empty, so the next call returns only what was recorded after this one.
std::vector<std::wstring> EventLog::Take()
{
    std::vector<std::wstring> taken;
    taken.swap(mEntries);
    return taken;
}

// Unlike Take, this copies the matches and leaves the log as it was. An entry shorter than the
// prefix does not match, and an empty prefix matches every entry.
std::vector<std::wstring> EventLog::Starting(const std::wstring& prefix) const
{
    std::vector<std::wstring> found;
    for (const std::wstring& entry : mEntries) {
        if (entry.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry);
    }
    return found;
}

// ---- PlaylistPackageTest -------------------------------------------------------------------

void PlaylistPackageTest::SetUp()
{
    fs::create_directories(home.AppData());
    // copy_file throws if the target exists, so the home folder must not already hold these two
    // files.
    for (const wchar_t* name : {Services::SkinManager::DefaultSkinFile, Services::SkinManager::SceneTemplateFile})
        fs::copy_file(fs::path(SONVIA_TEST_BUILTIN_DIR) / sonvia::ToPath(name), home.AppData() / sonvia::ToPath(name));
    // The log down to warnings: what a list leaves out is told at that level.
    std::string settings = "<configuration><appSettings><add key=\"EventInterval\" value=\"0\"/>"
                           "<add key=\"LogLevel\" value=\"warning\"/>";
    for (const auto& [key, value] : service.addressSettings())
        settings += "<add key=\"" + key + "\" value=\"" + XmlEscaped(value) + "\"/>";
    fs::create_directories(home.Settings());
    // Written before Initialize, so the settings are in place whenever the core first looks for
    // them.
    WriteWholeFile(home.Settings() / "Sonvia.exe.config", settings + "</appSettings></configuration>");

    CoreImp& core = CoreImp::Get();
    // The core is reached through a global accessor but gets a pointer to a member of this
    // fixture, which is why TearDown sets the catalog back to null.
    core.SetServiceCatalog(&catalog);
    core.Initialize(sonvia::FromPath(home.AppData()), false, false);
    core.CreateServices();
    // Set after the services come up, as the program does: bringing them up
    // clears it. Without it the engine's threads would call the services
    // themselves, behind the test's back.
    core.SetEventMarshaller(&marshaller);
    playlists = core.GetPlaylistManager();
    library = core.GetLibrary();
    engine = core.GetEngine();
    skins = core.GetSkinManager();
    // A failed assertion leaves SetUp at once, yet the test framework still calls TearDown, hence
    // the null checks there.
    ASSERT_NE(nullptr, playlists);
    ASSERT_NE(nullptr, library);
    ASSERT_NE(nullptr, engine);
    ASSERT_NE(nullptr, skins);

    engine->SetOutputDevice(L"Null");
    ASSERT_EQ(0, SNV_GetEngineInstance()->GetParameterEditor()->SetParameterValueAndWait(SaveOutputMode, 2.0f, 0,
                                                                                         false));
    // The fixture owns both handlers and passes plain pointers, so TearDown unregisters them
    // before they are destroyed.
    manifestHandler = std::make_unique<IO::ManifestStreamHandler>();
    skins->RegisterHandler(L"manifest.xml", manifestHandler.get());
    skins->RegisterHandler(L"thumbnail.jpg", &thumbnailHandler);
    core.GetTaskManager()->AddTask(&homeTask);
    core.GetTaskManager()->AddTask(&libraryTask);

    // Following starts only after the services are up, so what they raise while starting is not in
    // the log.
    events.Follow(playlists->FocusedPlaylistChange, L"FocusedPlaylistChange");
    events.Follow(playlists->ActivePlaylistChange, L"ActivePlaylistChange");
    events.Follow(playlists->PlaylistListChange, L"PlaylistListChange");
    events.Follow(playlists->ViewOnlinePlaylist, L"ViewOnlinePlaylist");
    events.Follow(core.GetStatusManager()->StatusChanged, L"status");
    fs::create_directories(Home() / "songs");
}

void PlaylistPackageTest::TearDown()
{
    CoreImp& core = CoreImp::Get();
    if (engine != nullptr)
        engine->Stop();
    // Calls the engine still posts are let go, so that it can close.
    marshaller.Shutdown();
    if (skins != nullptr) {
        skins->UnregisterHandler(L"manifest.xml");
        skins->UnregisterHandler(L"thumbnail.jpg");
    }
    // The recorders refer to events reached through the services, so they have to unsubscribe
    // before CloseServices.
    events.StopFollowing();
    core.CloseServices();
    core.SetServiceCatalog(nullptr);
}

// The signal depends on the length and a hash of the file name, not on the folder: within one run
// the same name and length give the same samples. Half a second becomes 22050 stereo frames.
std::wstring PlaylistPackageTest::Song(const std::string& name, double seconds, const std::string& folder)
{
    const fs::path path = Home() / folder / name;
    fs::create_directories(path.parent_path());
    const auto frames = static_cast<int64_t>(std::lround(seconds * 44100));
    const std::string error = sonvia::input::test::WriteWav(
        path.string(), sonvia::input::test::MakeSignal(frames, 2, static_cast<uint32_t>(std::hash<std::string>()(name))),
        2, 44100, sonvia::input::test::SampleFormat::kPcm16);
    // EXPECT instead of ASSERT, because the fatal form can't be used in a function that returns a
    // value.
    EXPECT_EQ("", error);
    return sonvia::FromPath(path);
}

// Writes one second of sound with the given tags. Unlike Song it creates no folder and relies on
// the songs folder made by SetUp.
std::wstring PlaylistPackageTest::TaggedMp3(const std::string& name, const std::string& title,
                                            const std::string& artist, const std::string& album)
{
    const fs::path path = Home() / "songs" / name;
    const std::string error =
        sonvia::input::test::WriteMp3(path.string(), sonvia::input::test::MakeSignal(44100, 2), 2, 44100,
                                      {{"title", title}, {"artist", artist}, {"album", album}}, 3);
    EXPECT_EQ("", error);
    return sonvia::FromPath(path);
}

// The manifest goes through the program's own serializer. The thumbnail is just four bytes, which
// ThumbnailBytesHandler can return as they are since it decodes nothing.
std::wstring PlaylistPackageTest::Skin(const fs::path& path, const std::wstring& name, const std::wstring& uuid)
{
    IO::SkinManifest manifest;
    manifest.properties[L"name"] = name;
    manifest.properties[L"uuid"] = uuid;
    manifest.properties[L"author"] = L"someone";
    std::ostringstream text;
    manifest.Serialize(text);
    return Package(path, {{L"manifest.xml", text.str()}, {L"thumbnail.jpg", std::string("\xff\xd8\xff\xd9", 4)}});
}

// Entries are written in the order given, with no check of names or contents, so a test can also
// build packages that are incomplete. An existing parent folder is fine.
std::wstring PlaylistPackageTest::Package(const fs::path& path, const std::vector<PackageEntry>& entries)
{
    fs::create_directories(path.parent_path());
    IO::ZipContainer container;
    container.Create(sonvia::FromPath(path));
    for (const auto& [name, bytes] : entries)
        container.PutNextEntry(name)->Write(bytes.data(), bytes.size());
    container.Save();
    return sonvia::FromPath(path);
}

// The id is fixed, so all manifests made here share it whatever their name. An item with an empty
// skin gets no skin element at all, rather than an empty one.
std::string PlaylistPackageTest::ManifestText(const std::string& name,
                                              const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string text = "<PackageManifest version=\"1\" name=\"" + XmlEscaped(name) +
                       "\" id=\"0b0f8ac4-5d1e-4d6c-9a0e-3f1d2c4b5a69\"><mPlaylist>";
    for (const auto& [song, skin] : items) {
        text += "<item><song><location>" + XmlEscaped(song) + "</location></song>";
        if (!skin.empty())
            text += "<skin><location>" + XmlEscaped(skin) + "</location></skin>";
        text += "</item>";
    }
    return text + "</mPlaylist></PackageManifest>";
}

std::vector<PackageEntry> PlaylistPackageTest::Entries(const std::wstring& path)
{
    std::vector<PackageEntry> entries;
    IO::ZipContainer container;
    container.Open(path);
    // An empty name marks the end of the archive. The stream is fetched anew for each entry, and
    // the result keeps the archive's order.
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
        std::string bytes;
        wxInputStream* in = container.GetInputStream();
        char block[65536];
        for (;;) {
            in->Read(block, sizeof block);
            if (in->LastRead() == 0)
                break;
            bytes.append(block, in->LastRead());
        }
        entries.emplace_back(name, bytes);
    }
    return entries;
}

std::vector<std::wstring> PlaylistPackageTest::EntryNames(const std::wstring& path)
{
    std::vector<std::wstring> names;
    for (const auto& entry : Entries(path))
        names.push_back(entry.first);
    return names;
}

std::string PlaylistPackageTest::Bytes(const std::wstring& path)
{
    return ReadWholeFile(sonvia::ToPath(path));
}

// Maps each path below the folder, subfolders included, to its modification time in nanoseconds: 2
// s and 5 ns become 2000000005. Comparing a listing from before an action with one from after
// shows files added, removed or rewritten.
Listing PlaylistPackageTest::List(const fs::path& folder)
{
    Listing listing;
    // With the error code a folder that doesn't exist gives an empty listing instead of an
    // exception.
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        struct stat info;
        if (::lstat(it->path().c_str(), &info) != 0)
            continue;
        listing[fs::relative(it->path(), folder).string()] =
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    }
    return listing;
}

int PlaylistPackageTest::MakePlaylist(const std::wstring& name,
                                      const std::vector<std::pair<std::wstring, std::wstring>>& entries)
{
    const int id = playlists->NewPlaylist(name);
    for (const auto& [song, skin] : entries) {
        // Songs are added one by one so that each skin can be attached to the entry just added.
        const int position = playlists->AddLocations(id, {song}, true);
        EXPECT_GE(position, 0) << Utf8(song);
        if (skin.empty())
            continue;
        int skinId = -1;
        {
            // The inner braces end this library session before AddSkin runs below.
            Services::LibrarySession session(*library);
            skinId = library->FindSkinId(skin);
        }
        // An id below 1 counts as not in the library; the skin is then added and looked up a
        // second time.
        if (skinId < 1) {
            skins->AddSkin(skin, L"");
            Services::LibrarySession session(*library);
            skinId = library->FindSkinId(skin);
        }
        EXPECT_GT(skinId, 0) << Utf8(skin);
        // Takes the new entry to be the last one: with three items in the list, the skin goes to
        // index 2.
        playlists->SetEntrySkin(id, playlists->GetPlaylist(id)->GetItemCount() - 1, skinId);
    }
    return id;
}

// Walks the indexes until GetItemAt returns null. The pairs have the same song and skin order as
// the input of MakePlaylist, so the two can be compared directly.
std::vector<std::pair<std::wstring, std::wstring>> PlaylistPackageTest::EntriesOf(int playlistId)
{
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    for (int index = 0;; ++index) {
        Services::PlaylistItem* entry = playlists->GetItemAt(playlistId, index);
        if (entry == nullptr)
            return entries;
        entries.emplace_back(entry->GetMeta(Services::PlaylistViewColumn::SONG_LOCATION),
                             entry->GetMeta(Services::PlaylistViewColumn::SKIN_LOCATION));
    }
}

// Names need not be unique, so every match is returned; no match gives an empty vector.
std::vector<int> PlaylistPackageTest::PlaylistsNamed(const std::wstring& name)
{
    std::vector<std::pair<std::wstring, int>> all;
    playlists->GetPlaylists(all);
    std::vector<int> ids;
    for (const auto& [playlistName, id] : all) {
        if (playlistName == name)
            ids.push_back(id);
    }
    return ids;
}

// Reads the database file over a connection of its own, so it sees what has been committed, and
// waits up to ten seconds for a lock. Fields are joined with a bar, as in 7|abc; a null field
// reads as empty text and can't be told from an empty string.
std::vector<std::string> PlaylistPackageTest::Query(const std::string& sql)
{
    CppSQLite3DB raw;
    raw.setBusyTimeout(10000);
    raw.open((home.UserData() / "SONVIA.db").c_str());
    std::vector<std::string> rows;
    {
        // The block destroys the query before the connection closes, since SQLite won't properly
        // close a connection that still has an open statement.
        CppSQLite3Query query = raw.execQuery(sql.c_str());
        for (; !query.eof(); query.nextRow()) {
            std::string row;
            for (int field = 0; field < query.numFields(); ++field) {
                if (field > 0)
                    row += "|";
                row += query.getStringField(field, "");
            }
            rows.push_back(row);
        }
    }
    raw.close();
    return rows;
}

// The fixed text for no error keeps that case distinct from an exception with an empty message.
// Exceptions of other types pass through to the caller.
std::wstring PlaylistPackageTest::ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.GetMessage();
    }
    return L"(none)";
}

// Runs the calls posted to the marshaller on the test's own thread; merely sleeping would not get
// them executed. The condition is tested first, so if it already holds nothing is pumped and
// posted calls may remain. Callers must check the result, as false means the time ran out.
bool PlaylistPackageTest::PumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        // After running something the condition is tested again at once; the sleep and the 20
        // second limit apply only to rounds with nothing pending.
        if (marshaller.RunPending() > 0)
            continue;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Largest absolute sample over both channels: -0.5 on the left and 0.3 on the right give 0.5.
// Silence and a file without samples both give 0.
float PlaylistPackageTest::OutputPeak()
{
    const StereoSamples out = ReadStereo(OutputFile().string());
    float peak = 0.0f;
    for (size_t n = 0; n < out.left.size(); ++n)
        peak = std::max({peak, std::fabs(out.left[n]), std::fabs(out.right[n])});
    return peak;
}

fs::path PlaylistPackageTest::SkinsFolder() const
{
    return sonvia::ToPath(CoreImp::Get().GetPathManager()->GetSkinsFolder());
}

// This is the file the engine renders to because of the output mode chosen in SetUp.
fs::path PlaylistPackageTest::OutputFile() const
{
    return sonvia::ToPath(CoreImp::Get().GetPathManager()->GetTempFolder()) / "output.wav";
}

}  // namespace Sonvia::Testing
