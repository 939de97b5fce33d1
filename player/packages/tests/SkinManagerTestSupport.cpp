/*
 * Gives skin manager tests a working core in a home folder of their own, plus the recorders, fake
 * handlers and package builders they check it with. SetUp writes files and settings, starts the
 * core with the test catalog and registers stream handlers; TearDown undoes this in an order that
 * lets workers finish. The catalog builds the manager on a host that passes calls on to
 * CoreSkinHost, keeping a record of downloads and of web playback. Logs subscribe to events and
 * store them as plain text, so a test compares strings. The free functions at the end build or
 * read raw bytes, folders and error texts.
 */
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"

#include "CoreSkinHost.h"
#include "Library.h"
#include "LibrarySession.h"
#include "LoginCookies.h"
#include "SkinEventArgs.h"
#include "ZipContainer.h"
#include "engine/Engine.h"
#include "model/PlaylistViewColumn.h"

#include "core/CoreImp.h"
#include "errors/SkinException.h"
#include "events/StatusEventArgs.h"
#include "helpers/Utf8Text.h"
#include "metadata/MetaMap.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include <wx/stream.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace fs = std::filesystem;

namespace Sonvia::Testing {

// ---- host and catalog -------------------------------------------------------------------

std::wstring TestSkinHost::FetchSkin(const std::wstring& location, const std::wstring& referrer,
                                     Helpers::FetchDone done)
{
    // Logged before the call is passed on, so the entry is there even if the fetch throws or calls
    // back at once.
    downloads.push_back(location + L"|" + referrer);
    return CoreSkinHost::Get().FetchSkin(location, referrer, std::move(done));
}

std::wstring TestSkinHost::GetLoginUserName()
{
    return CoreSkinHost::Get().GetLoginUserName();
}

void TestSkinHost::PlayCurrentEntryWhenIdle()
{
    CoreSkinHost::Get().PlayCurrentEntryWhenIdle();
}

void TestSkinHost::ShowEchoverse()
{
    CoreSkinHost::Get().ShowEchoverse();
}

Services::PlayChoices::Echoverse TestSkinHost::AskEchoverse()
{
    return CoreSkinHost::Get().AskEchoverse();
}

bool TestSkinHost::TakeEchoverse(const Services::PlayChoices::Echoverse& echoverse)
{
    return CoreSkinHost::Get().TakeEchoverse(echoverse);
}

bool TestSkinHost::TakeChoice(unsigned choice)
{
    return CoreSkinHost::Get().TakeChoice(choice);
}

unsigned TestSkinHost::GetEchoversesShown()
{
    return CoreSkinHost::Get().GetEchoversesShown();
}

// Unlike the other host calls this one stops here: the three values are joined with bars for the
// test to compare, and CoreSkinHost is not asked to play anything.
void TestSkinHost::PlayWebLocation(const std::wstring& stream, const std::wstring& skinLocation,
                                   const std::wstring& name)
{
    played.push_back(stream + L"|" + skinLocation + L"|" + name);
}

// Makes this object the login cookie source for its lifetime. The destructor sets the source to
// null instead of restoring an earlier one, so keep one such object alive at a time.
LoginName::LoginName()
{
    Net::LoginCookies::SetSource(this);
}

LoginName::~LoginName()
{
    Net::LoginCookies::SetSource(nullptr);
}

// The address is ignored, so the user name cookie has the same value for every site; a cookie of
// another name reads as empty.
std::wstring LoginName::GetCookieValue(const std::wstring&, const std::wstring& name)
{
    return name == Net::LoginCookies::UserNameCookie() ? user : std::wstring();
}

API::IService* TestCatalog::CreateSkinManager()
{
    return new Services::SkinManager(mHost);
}

// ---- handlers -----------------------------------------------------------------------------

void* FixedThumbnailHandler::Read(const std::wstring&, API::IStreamContainer& container)
{
    ++reads;
    auto* data = new std::string;
    wxInputStream* in = container.GetInputStream();
    char block[4096];
    while (!container.Eof()) {
        in->Read(block, sizeof block);
        // A read that yields nothing ends the loop even when the container does not report its
        // end, which would otherwise spin forever.
        if (in->LastRead() == 0)
            break;
        data->append(block, in->LastRead());
    }
    return data;
}

// With no bytes set, no entry is opened at all, so the package lacks the thumbnail instead of
// holding an empty one.
void FixedThumbnailHandler::Write(API::IStreamContainer& container)
{
    if (!bytes.empty())
        container.PutNextEntry(GetName())->Write(bytes.data(), bytes.size());
}

void FixedThumbnailHandler::DeleteReadResult(void* result)
{
    ++deleted;
    delete static_cast<std::string*>(result);
}

void* FailingHandler::Read(const std::wstring&, API::IStreamContainer&)
{
    throw Exception(L"damaged entry");
}

// Puts one byte into an entry before throwing, so the failure hits a save that has already begun
// writing.
void FailingHandler::Write(API::IStreamContainer& container)
{
    container.PutNextEntry(L"part.bin")->Write("x", 1);
    throw Exception(L"the disk is full");
}

// ---- event logs -----------------------------------------------------------------------------

SkinEventLog::SkinEventLog(Services::SkinManager& manager) : mManager(manager)
{
    // Each name becomes the prefix of the log entries for its event, and it is also the key under
    // which Invoke looks up a reaction.
    const std::pair<const wchar_t*, SnEvent*> events[] = {
        {L"PreLoad", &manager.PreLoad},       {L"Loaded", &manager.Loaded},
        {L"Added", &manager.Added},           {L"Removed", &manager.Removed},
        {L"Saved", &manager.Saved},           {L"Cleared", &manager.Cleared},
        {L"CreationStarted", &manager.CreationStarted}, {L"CreationEnded", &manager.CreationEnded},
        {L"ChangesCheck", &manager.ChangesCheck},
    };
    for (const auto& [name, event] : events) {
        // Each handler lives on the heap because the event keeps its raw address; growing
        // mHandlers moves the owning pointers but not the handlers.
        auto handler = std::make_unique<Handler>(*this, name);
        event->Subscribe(handler.get());
        mHandlers.emplace_back(event, std::move(handler));
    }
}

// Unsubscribes through the stored event pointers, which point into the manager, so the log must be
// destroyed before the manager is.
SkinEventLog::~SkinEventLog()
{
    for (auto& [event, handler] : mHandlers)
        event->Unsubscribe(handler.get());
}

std::vector<std::wstring> SkinEventLog::Of(const std::wstring& event) const
{
    std::vector<std::wstring> found;
    for (const std::wstring& entry : mEntries) {
        // The colon is part of the comparison, so a name that merely begins another one does not
        // match: "Creation" finds neither CreationStarted nor CreationEnded.
        if (entry.compare(0, event.size() + 1, event + L":") == 0)
            found.push_back(entry);
    }
    return found;
}

int SkinEventLog::Handler::Invoke(API::IBase*, API::IEventArgs* args)
{
    auto* skin = static_cast<Services::SkinEventArgs*>(args);
    // An entry reads like "Added:Name|Location|manifest", with "-" last when the args carry no
    // manifest. It is stored before the reaction runs, so it shows the args as they arrived, and
    // events raised by the reaction come after it.
    mLog.mEntries.push_back(mEvent + L":" + skin->Name + L"|" + skin->Location + L"|" +
                            (skin->Manifest != nullptr ? L"manifest" : L"-"));
    const auto reaction = mLog.reactions.find(mEvent);
    if (reaction != mLog.reactions.end())
        reaction->second(*skin);
    return 0;
}

// Needs the status manager to exist, so create the log after SetUp has run CreateServices.
StatusLog::StatusLog()
{
    CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(this);
}

StatusLog::~StatusLog()
{
    // The manager is fetched again and checked, since the log may outlive the services.
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->StatusChanged.Unsubscribe(this);
}

int StatusLog::Invoke(API::IBase*, API::IEventArgs* args)
{
    auto* status = static_cast<StatusEventArgs*>(args);
    // Any kind other than StatusText is filed as a message, and Messages relies on that prefix.
    entries.push_back((status->Kind == StatusEventArgs::StatusText ? L"status:" : L"message:") + status->Text);
    return 0;
}

std::vector<std::wstring> StatusLog::Messages() const
{
    std::vector<std::wstring> messages;
    for (const std::wstring& entry : entries) {
        // 8 is the length of "message:", so substr(8) leaves the bare text.
        if (entry.compare(0, 8, L"message:") == 0)
            messages.push_back(entry.substr(8));
    }
    return messages;
}

// ---- packages -----------------------------------------------------------------------------------

std::string ManifestText::Xml() const
{
    std::string xml = "<manifest version=\"" + version + "\"><name>" + Helpers::ToUtf8(name) + "</name><uuid>" +
                      Helpers::ToUtf8(uuid) + "</uuid><roomValue>" + std::to_string(room) +
                      "</roomValue><intensityValue>" + std::to_string(intensity) + "</intensityValue><songs>";
    for (const std::wstring& song : songs)
        xml += "<song><fileName>" + Helpers::ToUtf8(song) + "</fileName></song>";
    return xml + "</songs><components></components></manifest>";
}

// ---- fixture ----------------------------------------------------------------------------------------

void SkinManagerTest::SetUp()
{
    fs::create_directories(home.AppData());
    for (const wchar_t* name : {Services::SkinManager::DefaultSkinFile, Services::SkinManager::SceneTemplateFile}) {
        const fs::path file = fs::path(SONVIA_TEST_BUILTIN_DIR) / sonvia::ToPath(name);
        // copy_file throws when the target exists, so the home folder must start without these
        // files.
        fs::copy_file(file, home.AppData() / sonvia::ToPath(name));
    }
    std::string settings = "<configuration><appSettings>";
    for (const auto& [key, value] : service.addressSettings())
        settings += "<add key=\"" + key + "\" value=\"" + value + "\"/>";
    fs::create_directories(home.Settings());
    WriteWholeFile(home.Settings() / "Sonvia.exe.config", settings + "</appSettings></configuration>");

    CoreImp& core = CoreImp::Get();
    core.SetServiceCatalog(&catalog);
    core.Initialize(sonvia::FromPath(home.AppData()), false, false);
    core.CreateServices();
    skins = core.GetSkinManager();
    // A failed assertion leaves SetUp early, yet TearDown still runs. That is why TearDown checks
    // skins and the engine for null, and why the registered flag guards the handlers.
    ASSERT_NE(nullptr, skins);
    ASSERT_NE(nullptr, core.GetEngine());
    core.GetEngine()->SetOutputDevice(L"Null");
    skinsFolder = core.GetPathManager()->GetSkinsFolder();

    manifestHandler = std::make_unique<IO::ManifestStreamHandler>();
    motionHandler = std::make_unique<IO::MotionStreamHandler>();
    visualHandler = std::make_unique<IO::VisualStreamHandler>();
    thumbnailHandler = std::make_unique<FixedThumbnailHandler>();
    RegisterHandlers();
}

// The order matters: the engine stops first, then the posted calls are released, the handlers are
// unregistered while the manager still exists, and only then do the services close.
void SkinManagerTest::TearDown()
{
    CoreImp& core = CoreImp::Get();
    if (guiThread.has_value()) {
        if (core.GetEngine() != nullptr)
            core.GetEngine()->Stop();
        // Calls the engine and the workers still post are let go, so that they can close.
        guiThread->Shutdown();
    }
    if (skins != nullptr)
        UnregisterHandlers();
    core.CloseServices();
    core.SetServiceCatalog(nullptr);
    // Cleared after CloseServices, because the core holds the plain address of guiThread and
    // closing services may still use it. The object itself goes later, with the fixture.
    if (guiThread.has_value())
        core.SetEventMarshaller(nullptr);
}

// Optional for a test. From here on the calls posted to the GUI thread wait until
// RunGuiThreadUntil runs them.
void SkinManagerTest::PlayTheGuiThread()
{
    guiThread.emplace();
    CoreImp::Get().SetEventMarshaller(&*guiThread);
}

// Runs posted calls on the calling thread until the condition holds, or returns false after about
// a minute. PlayTheGuiThread must have been called. The condition is tested first, so if it
// already holds nothing is run; the time limit is checked only between batches and does not
// interrupt a call that blocks.
bool SkinManagerTest::RunGuiThreadUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Sleeps only when nothing was waiting, so a full queue is worked off without delay.
        if (guiThread->RunPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void SkinManagerTest::RegisterHandlers()
{
    // The main window's order.
    skins->RegisterHandler(L"manifest.xml", manifestHandler.get());
    skins->RegisterHandler(L"motion", motionHandler.get());
    skins->RegisterHandler(L"visual", visualHandler.get());
    // A real handler, if set, replaces the fixed one. SetUp has already registered, so a test that
    // sets it later must unregister and register again.
    skins->RegisterHandler(L"thumbnail.jpg", realThumbnailHandler != nullptr
                                                 ? realThumbnailHandler
                                                 : static_cast<API::IStreamHandler*>(thumbnailHandler.get()));
    registered = true;
}

void SkinManagerTest::UnregisterHandlers()
{
    // Makes a second call harmless, such as TearDown's after a test has unregistered the handlers
    // itself.
    if (!registered)
        return;
    for (const wchar_t* name : {L"manifest.xml", L"motion", L"visual", L"thumbnail.jpg"})
        skins->UnregisterHandler(name);
    registered = false;
}

fs::path SkinManagerTest::SkinsFolder() const
{
    return sonvia::ToPath(skinsFolder);
}

std::wstring SkinManagerTest::Skins(const std::string& name) const
{
    return skinsFolder + L"/" + Helpers::FromUtf8(name);
}

// A name starting with a slash is taken as a full path; any other name is placed in the skins
// folder.
std::wstring SkinManagerTest::MakePackage(const std::string& name, const std::vector<PackageEntry>& entries)
{
    const std::wstring path = name[0] == '/' ? Helpers::FromUtf8(name) : Skins(name);
    WritePackage(path, entries);
    return path;
}

// Builds a small package of manifest, rotation and thumbnail. The rotation bytes equal
// RotationEntry(1, 0.0f); their length of 8 is given because the literal contains zeros, and
// without it the string would end after the first byte.
std::wstring SkinManagerTest::MakeSkin(const std::string& name, const ManifestText& manifest)
{
    std::vector<PackageEntry> entries = {{L"manifest.xml", manifest.Xml()}};
    // One listener rotation sample (N = 1, 0.0f), as the handler writes its default.
    entries.push_back({L"motion/listrotate.htbin", std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8)});
    entries.push_back({L"thumbnail.jpg", thumbnailHandler->bytes});
    return MakePackage(name, entries);
}

std::wstring SkinManagerTest::Serve(const std::string& path, const std::wstring& package)
{
    // The package is read now, so later changes to it on disk do not alter what the service hands
    // out.
    service.addFile(path, ReadWholeFile(Helpers::ToUtf8(package)));
    return Helpers::FromUtf8(service.url(path));
}

Services::Library& SkinManagerTest::TheLibrary() const
{
    return *CoreImp::Get().GetLibrary();
}

int SkinManagerTest::CountSkinRows()
{
    Services::LibrarySession session(TheLibrary());
    return TheLibrary().GetSkinTable().numRows();
}

int SkinManagerTest::SkinId(const std::wstring& location)
{
    Services::LibrarySession session(TheLibrary());
    return TheLibrary().FindSkinId(location);
}

// Returns the raw bytes of one column, zeros included; a number comes back as its text, so 5 gives
// "5". "(no row)" means the location is unknown. "(null)" stands for SQL NULL and also for an
// empty value, since SQLite returns a null pointer for zero bytes.
std::string SkinManagerTest::SkinColumn(const std::wstring& location, const char* column)
{
    Services::LibrarySession session(TheLibrary());
    CppSQLite3Query rows = TheLibrary().QuerySkins();
    for (; !rows.eof(); rows.nextRow()) {
        if (Helpers::FromUtf8(rows.getStringField("LOCATION", "")) != location)
            continue;
        const int index = rows.fieldIndex(column);
        int length = 0;
        const unsigned char* data = rows.getBlobField(index, length);
        return data != nullptr ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length))
                               : std::string("(null)");
    }
    return "(no row)";
}

int SkinManagerTest::AddPairedEntry(int skinId)
{
    Services::Library& library = TheLibrary();
    Services::LibrarySession session(library);
    const int playlist = library.CreatePlaylist(L"Paired " + std::to_wstring(skinId));
    API::MetaMap record;
    record[API::NAME] = L"Song";
    // The playlist id in the path keeps songs apart: playlist 7 gets song7.mp3. No such file is
    // created here.
    const int song = library.AddSong(sonvia::FromPath(home.Root()) + L"/song" + std::to_wstring(playlist) + L".mp3", record,
                                     true);
    return library.AppendPlaylistEntry(playlist, song, skinId);
}

// Searches every playlist, as only the entry id is known. Returns -1 when no entry has that id,
// and 0 when the entry has no skin id stored.
int SkinManagerTest::EntrySkinId(int entryId)
{
    Services::Library& library = TheLibrary();
    Services::LibrarySession session(library);
    CppSQLite3Table playlists = library.GetPlaylistTable();
    for (int row = 0; row < playlists.numRows(); ++row) {
        playlists.setRow(row);
        CppSQLite3Table rows = library.GetPlaylistEntryTable(playlists.getIntField(0, 0));
        for (int entry = 0; entry < rows.numRows(); ++entry) {
            rows.setRow(entry);
            if (rows.getIntField(Services::PlaylistViewColumn::ID, -1) == entryId)
                return rows.getIntField(Services::PlaylistViewColumn::SKIN_ID, 0);
        }
    }
    return -1;
}

// Writes the count and then that many floats, each one higher than the last, as little-endian
// words whatever the machine's byte order. RotationEntry(2, 1.5f) gives 02 00 00 00, 00 00 C0 3F
// (1.5) and 00 00 20 40 (2.5), 12 bytes in all.
std::string RotationEntry(int count, float first)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((word >> shift) & 0xff);
    };
    put(static_cast<std::uint32_t>(count));
    for (int n = 0; n < count; ++n) {
        const float value = first + static_cast<float>(n);
        std::uint32_t bits;
        // Copies the bit pattern; converting the value would turn 1.5 into 1.
        std::memcpy(&bits, &value, sizeof bits);
        put(bits);
    }
    return bytes;
}

// Copies the engine's data, so the result stays valid if the engine later replaces its buffer.
// Null data gives an empty vector.
std::vector<float> RotationHeld()
{
    const float* data = nullptr;
    int count = 0;
    CoreImp::Get().GetEngine()->GetListenerRotationData(&data, &count);
    return data != nullptr ? std::vector<float>(data, data + count) : std::vector<float>();
}

std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty set instead of an exception, and an
    // error midway ends the walk with the names found so far.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file())
            names.insert(fs::relative(it->path(), folder).string());
    }
    return names;
}

// Finds siblings whose names extend the folder's own, such as leftovers of a replacement: for
// "skins" it lists "skins.tmp" but not "old-skins". The order is whatever the file system gives.
std::vector<std::string> Beside(const fs::path& folder)
{
    std::vector<std::string> names;
    const std::string own = folder.filename().string();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name != own && name.compare(0, own.size(), own) == 0)
            names.push_back(name);
    }
    return names;
}

// Writes a 16-bit PCM file with a 440 Hz sine, the same in each channel. One second of stereo at
// 44100 gives 44100 frames and 176400 data bytes; a fraction of a frame is dropped.
void WriteWav(const fs::path& path, int channels, double seconds, int rate)
{
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataSize = frames * static_cast<uint32_t>(channels) * 2;
    std::string bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    bytes += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, so the stereo example stores 176436.
    put(36 + dataSize, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(rate, 4);
    put(static_cast<uint32_t>(rate * channels * 2), 4);
    put(static_cast<uint32_t>(channels * 2), 2);
    put(16, 2);
    bytes += "data";
    put(dataSize, 4);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        // A peak of 8000 stays well inside the 16-bit limit of 32767, so the cast cannot overflow.
        const auto sample = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * frame / rate));
        for (int channel = 0; channel < channels; ++channel)
            put(static_cast<uint16_t>(sample), 2);
    }
    WriteWholeFile(path, bytes);
}

// Turns the outcome of an action into text, "(none)" when nothing was thrown. The flag is written
// only for a SkinException, so the caller should give it a starting value to tell the cases apart.
std::wstring SkinErrorText(const std::function<void()>& action, int* flag)
{
    try {
        action();
    } catch (const Services::SkinException& error) {
        if (flag != nullptr)
            *flag = error.GetFlag();
        return error.GetMessage();
    } catch (const Exception& error) {
        return error.GetMessage();
    }
    return L"(none)";
}

}  // namespace Sonvia::Testing
