/*
 * Checks how EventManager keeps the player id, records usage events and posts them, against a fake
 * online service and files in a test folder. The fixture owns the event sources a manager listens
 * to; a test sets the settings, calls Initialize, fires the sources and then looks at the document
 * text, the pending count, the log or the posts the service received. An EventInterval of 0 keeps
 * events from being posted, so their document can be read at leisure. Where a worker posts in the
 * background, the tests wait for a condition with a time limit instead of sleeping.
 */
#include "EventManager.h"
#include "SkinEventArgs.h"
#include "SkinManifest.h"
#include "SyncTestSupport.h"
#include "api/IPlaylistItemEx.h"
#include "model/QueueEventArgs.h"
#include "engine/SourceEventArgs.h"
#include "events/SnEvent.h"
#include "helpers/Guid.h"

#include <wx/utils.h>

#include <regex>

namespace Sonvia::Testing {
namespace {

using sonvia::test::FakeOnlineService;
using Services::EventManager;

// An entry with the playlist-view columns the test gives it.
class Entry : public API::IPlaylistItemEx {
public:
    explicit Entry(std::map<int, std::wstring> columns = {}) : mColumns(std::move(columns)) {}
    // A column the test did not give reads as empty text, which is how an entry without tags is
    // played.
    std::wstring GetMeta(int column) override
    {
        const auto found = mColumns.find(column);
        return found == mColumns.end() ? std::wstring() : found->second;
    }
    API::IMediaObject* GetMediaObject() override { return nullptr; }
    void Remove() override {}
    SONVIA_RESERVED_SLOTS

private:
    std::map<int, std::wstring> mColumns;
};

// Each test gets fresh sources and its own folder and service from the base fixture. The managers
// are locals of the test bodies, so they are gone before the members they point to.
class EventManagerTest : public SyncFixture {
protected:
    EventManagerTest()
    {
        sources.skinLoaded = &skinLoaded;
        sources.skinCreationEnded = &skinCreationEnded;
        sources.sourceAdded = &sourceAdded;
        sources.sourceUpdated = &sourceUpdated;
        sources.playlistItemUpdated = &playlistItemUpdated;
        sources.playerStart = &playerStart;
        sources.playerExit = &playerExit;
        // These three read the members when they are called, so a test can change currentSkin or
        // current after Initialize and the next event sees the new value. The row and queue given
        // to itemAt make no difference.
        sources.currentSkinLocation = [this] { return currentSkin; };
        sources.currentItem = [this] { return current; };
        sources.itemAt = [this](int, int) { return current; };
    }

    // Answers a copy on every call, but its pointers still lead to the fixture's own SnEvent
    // members, so firing those reaches the manager.
    std::function<Services::UsageEventSources()> Sources()
    {
        return [this] { return sources; };
    }

    fs::path MachineFolder() const { return folder.Path() / "machine"; }

    // The player id kept in the file, "" when it holds none.
    std::wstring StoredId()
    {
        IO::ZipContainer container;
        container.Open(Wide((MachineFolder() / "SONVIA.dat").string()));
        // Only the first entry is looked at, so an id stored behind another entry counts as none.
        if (container.GetNextEntry() != L"id")
            return L"";
        char buffer[128];
        wxInputStream* in = container.GetInputStream();
        // LastRead tells how much arrived; a GUID's 36 characters fit easily into the 128 bytes.
        in->Read(buffer, sizeof buffer);
        return Wide(std::string(buffer, in->LastRead()));
    }

    // Replaces each well-formed timestamp by T, so documents can be compared whole. One in another
    // format stays as it is and makes the comparison fail.
    static std::string MaskTimestamps(const std::string& text)
    {
        return std::regex_replace(text, std::regex("timestamp=\"\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\""),
                                  "timestamp=\"T\"");
    }

    // The ids come in document order and with repeats, so a comparison checks order and number of
    // events at once.
    static std::vector<std::string> EventIds(const std::string& text)
    {
        std::vector<std::string> ids;
        const std::regex id("<event id=\"(\\d+)\"");
        for (auto match = std::sregex_iterator(text.begin(), text.end(), id); match != std::sregex_iterator(); ++match)
            ids.push_back((*match)[1].str());
        return ids;
    }

    // Answers an empty string when there is no such post or it has no "xr" part, so the caller's
    // comparison fails instead of the test crashing on a null part.
    std::string PostedDocument(size_t index)
    {
        const auto posts = service.posts(FakeOnlineService::EventPath);
        if (index >= posts.size() || posts[index].part("xr") == nullptr)
            return std::string();
        return posts[index].part("xr")->data;
    }

    SnEvent skinLoaded;
    SnEvent skinCreationEnded;
    SnEvent sourceAdded;
    SnEvent sourceUpdated;
    SnEvent playlistItemUpdated;
    SnEvent playerStart;
    SnEvent playerExit;
    std::wstring currentSkin;
    API::IPlaylistItemEx* current = nullptr;
    Services::UsageEventSources sources;
};

// Runs two managers one after the other on the same folder: the first makes the id and records
// event 6, the second has to find that id and record nothing.
TEST_F(EventManagerTest, TheFirstStartMakesThePlayerIdAndRecordsTheInstallationBeforeTheStart)
{
    // Two lines are written because only the first may end up as installedEmail.
    WriteBytes(MachineFolder() / "contactinfo.txt", "owner@example.test\r\nsecond line\r\n");
    settings.Set(L"EventInterval", L"0");
    std::wstring id;
    {
        EventManager events(host, Sources());
        events.Initialize();
        EXPECT_TRUE(events.IsNewInstallation());
        id = events.GetPlayerId();
        // A GUID in text form is 32 hexadecimal digits and 4 hyphens, 36 characters.
        EXPECT_EQ(36u, id.size());
        EXPECT_EQ(id, StoredId());
        playerStart.Fire(nullptr, false);
        const std::string text = events.GetDocumentText();
        EXPECT_EQ((std::vector<std::string>{"6", "3"}), EventIds(text));
        // The timestamp is cut out of the text itself: 11 is the length of timestamp=" and 19 that
        // of "YYYY-MM-DD hh:mm:ss". The first one found is that of event 6, which stands first.
        EXPECT_NE(std::string::npos,
                  text.find("<event id=\"6\" timestamp=\"" + text.substr(text.find("timestamp=\"") + 11, 19) +
                            "\"><data name=\"installedEmail\" type=\"STRING\" value=\"owner@example.test\" /></event>"));
        events.Close();
    }
    EventManager again(host, Sources());
    again.Initialize();
    EXPECT_FALSE(again.IsNewInstallation());
    EXPECT_EQ(id, again.GetPlayerId());
    // With nothing pending the document is an empty string, not an empty events element.
    EXPECT_EQ("", again.GetDocumentText());
    again.Close();
}

// A container written by our own code, holding the entries given in order.
std::string Container(const fs::path& path, const std::vector<std::pair<std::wstring, std::string>>& entries)
{
    IO::ZipContainer container;
    container.Create(Wide(path.string()));
    for (const auto& [name, bytes] : entries)
        container.PutNextEntry(name)->Write(bytes.data(), bytes.size());
    // Save has to come before ReadBytes, which would otherwise not see the finished container.
    container.Save();
    const std::string written = ReadBytes(path);
    // Removing the file lets the next call start afresh at the same scratch path.
    fs::remove(path);
    return written;
}

// Feeds one damaged file after another to a new manager. Each time the damaged bytes must survive
// in the ".save" copy, a new id must be stored, and the log must name both paths.
TEST_F(EventManagerTest, EveryDamagedPlayerIdFileIsSetAsideToldWithWhereItWentAndANewIdMade)
{
    const fs::path scratch = folder.Path() / "scratch.dat";
    // The length is given because the literal begins with zero bytes, at which a plain C string
    // would end.
    const std::string versionTwo("\x00\x00\x00\x02", 4);
    const std::string good = Container(scratch, {{L"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}});
    // The cases go roughly in the order in which reading can fail: header, salt, cipher text,
    // archive, entry name, id. The short one, for example, has 4 + 10 = 14 bytes where header and
    // salt take 4 + 16 = 20. The byte 0xFF never occurs in UTF-8.
    const struct {
        const char* damage;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no header", std::string(4096, '\x5a')},
        {"a version the container does not know", std::string("\x00\x02", 2) + std::string(32, 'q')},
        {"shorter than the header and salt", versionTwo + std::string(10, 's')},
        {"cipher text not whole blocks", versionTwo + std::string(16, 's') + std::string(40, 'c')},
        {"whole blocks that decipher to no archive", versionTwo + std::string(16, 's') + std::string(64, 'c')},
        {"cut short", good.substr(0, good.size() - 16)},
        {"another entry first", Container(scratch, {{L"name", "x"}, {L"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}})},
        {"an id that is not a GUID", Container(scratch, {{L"id", "not an id"}})},
        {"an id that is not UTF-8", Container(scratch, {{L"id", "0f8fad5b-d9cb-469f-a165-70867728950\xff"}})},
        {"an id longer than any", Container(scratch, {{L"id", std::string(4096, '0')}})},
    };
    const fs::path file = MachineFolder() / "SONVIA.dat";
    const std::wstring kept = Wide(file.string() + ".save");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        WriteBytes(file, c.bytes);
        // The log grows over all cases, so its length is noted first and only what this case adds
        // is searched.
        const size_t logged = LogLines::All().size();
        EventManager events(host, Sources());
        events.Initialize();
        EXPECT_TRUE(events.IsNewInstallation());
        Guid guid;
        EXPECT_TRUE(guid.Parse(events.GetPlayerId().c_str()));
        // Every pass uses the same ".save" name, so this also shows that a copy kept earlier is
        // replaced by the newer one.
        EXPECT_EQ(c.bytes, ReadBytes(MachineFolder() / "SONVIA.dat.save"));
        EXPECT_EQ(events.GetPlayerId(), StoredId());
        // Event 6 stands alone because playerStart is not fired here.
        EXPECT_EQ((std::vector<std::string>{"6"}), EventIds(events.GetDocumentText()));
        const std::wstring log = LogLines::All().substr(logged);
        EXPECT_NE(std::wstring::npos, log.find(L"the player id file " + Wide(file.string()) + L" cannot be read ("))
            << Narrow(log);
        EXPECT_NE(std::wstring::npos, log.find(L"It was kept as " + kept)) << Narrow(log);
        events.Close();
    }

    // A good file is read as it is, and nothing is said.
    WriteBytes(file, good);
    // The cases above did log such lines, so the search further down starts from this point.
    const size_t logged = LogLines::All().size();
    EventManager events(host, Sources());
    events.Initialize();
    EXPECT_FALSE(events.IsNewInstallation());
    EXPECT_EQ(L"0f8fad5b-d9cb-469f-a165-70867728950e", events.GetPlayerId());
    EXPECT_EQ(std::wstring::npos, LogLines::All().find(L"player id file", logged));
    events.Close();
}

// The ".save" path is taken by a folder that is not empty, which a rename cannot replace. The
// damaged file must then stay untouched, and the new id lives only in the running manager.
TEST_F(EventManagerTest, APlayerIdFileThatCannotBeSetAsideStaysAndANewIdServesTheRun)
{
    const fs::path file = MachineFolder() / "SONVIA.dat";
    WriteBytes(file, "damaged");
    // A folder in the way of the kept copy.
    fs::create_directories(MachineFolder() / "SONVIA.dat.save" / "inside");
    EventManager events(host, Sources());
    events.Initialize();
    EXPECT_TRUE(events.IsNewInstallation());
    EXPECT_EQ(36u, events.GetPlayerId().size());
    EXPECT_EQ("damaged", ReadBytes(file));
    EXPECT_NE(std::wstring::npos, LogLines::All().find(L"could not be kept as " + Wide(file.string() + ".save")))
        << Narrow(LogLines::All());
    events.Close();
}

// Keys that cannot be used say nothing about the file, so it must be neither rewritten nor set
// aside. The first manager writes a good file with the usual keys before they are spoilt.
TEST_F(EventManagerTest, MalformedPackageKeysLeaveThePlayerIdFileAsItIs)
{
    {
        EventManager first(host, Sources());
        first.Initialize();
        first.Close();
    }
    const std::string stored = ReadBytes(MachineFolder() / "SONVIA.dat");
    IO::PackageKeys::SetSettingLookup([](const std::wstring& key) {
        return key == IO::PackageKeys::ConstantSetting ? std::wstring(L"not hexadecimal") : std::wstring();
    });
    EventManager events(host, Sources());
    events.Initialize();
    // The lookup is shared by the whole process, so it is put back right after Initialize, before
    // a check can end the test.
    IO::PackageKeys::SetSettingLookup(nullptr);
    EXPECT_TRUE(events.IsNewInstallation());
    EXPECT_EQ(36u, events.GetPlayerId().size());
    EXPECT_EQ(stored, ReadBytes(MachineFolder() / "SONVIA.dat"));
    EXPECT_FALSE(fs::exists(MachineFolder() / "SONVIA.dat.save"));
    events.Close();
}

// The two events differ in their user: event 6 is recorded before the login and has none, event 3
// after it and names alice. The user is thus the one at recording time, not at posting time.
TEST_F(EventManagerTest, TheWorkerPostsTheOneLineDocumentWithTheUserOnlyWhenLoggedIn)
{
    settings.Set(L"EventInterval", L"200");
    EventManager events(host, Sources());
    events.Initialize();  // event 6, nobody logged in
    cookies.LogIn(L"alice", L"pw");
    playerStart.Fire(nullptr, false);  // event 3 as alice; starts the worker
    ASSERT_TRUE(service.waitForPosts(FakeOnlineService::EventPath, 1, std::chrono::seconds(60)));
    events.Close();

    // The expected system values come from wxWidgets at run time, so the test holds on whatever
    // system it runs.
    int major = 0;
    int minor = 0;
    wxGetOsVersion(&major, &minor);
    const std::string expected =
        "<sonvia-api-request method=\"events\" playerid=\"" + Narrow(events.GetPlayerId()) +
        "\"><events><event id=\"6\" timestamp=\"T\" /><event id=\"3\" timestamp=\"T\" user=\"alice\">"
        "<data name=\"appVersion\" type=\"STRING\" value=\"1.1.6.0\" />"
        "<data name=\"osMajor\" type=\"INTEGER\" value=\"" + std::to_string(major) + "\" />"
        "<data name=\"osMinor\" type=\"INTEGER\" value=\"" + std::to_string(minor) + "\" />"
        "<data name=\"osDescription\" type=\"STRING\" value=\"" + Narrow(wxGetOsDescription().ToStdWstring()) +
        "\" /></event></events></sonvia-api-request>";
    // Comparing the whole text also fixes the order of attributes and data items. Event 6 has no
    // data here because no contactinfo.txt was written.
    EXPECT_EQ(expected, MaskTimestamps(PostedDocument(0)));
    // Close must not send the events a second time.
    EXPECT_EQ(1u, service.posts(FakeOnlineService::EventPath).size());
}

// The service first refuses with 500 and later accepts with 200. Refused events must be sent again
// together with newer ones, and exactly once successfully.
TEST_F(EventManagerTest, EventsStayUntilAPostSucceedsAndThenGoTogether)
{
    service.acceptPosts(FakeOnlineService::EventPath, 500);
    settings.Set(L"EventInterval", L"50");
    EventManager events(host, Sources());
    events.Initialize();
    playerStart.Fire(nullptr, false);
    ASSERT_TRUE(service.waitForPosts(FakeOnlineService::EventPath, 1, std::chrono::seconds(60)));
    EXPECT_EQ((std::vector<std::string>{"6", "3"}), EventIds(PostedDocument(0)));

    // Refused again and again: what came later joins the kept events, in order.
    playerExit.Fire(nullptr, false);
    // Looks for a post that got this status and carried exactly the events 6, 3 and 4, in that
    // order; earlier posts with only 6 and 3 do not count.
    auto sentWith = [&](int status) {
        for (const sonvia::test::ReceivedPost& post : service.posts(FakeOnlineService::EventPath)) {
            if (post.status == status && EventIds(post.part("xr")->data) == std::vector<std::string>{"6", "3", "4"})
                return true;
        }
        return false;
    };
    // The refusal of all three has to be seen before the service starts accepting, or the first
    // accepted post might lack event 4.
    ASSERT_TRUE(host.WaitFor([&] { return sentWith(500); }));
    service.acceptPosts(FakeOnlineService::EventPath, 200);
    ASSERT_TRUE(host.WaitFor([&] { return sentWith(200); }));
    // The service notes a post before the manager has handled the answer, so the count may reach 0
    // a little later than sentWith(200).
    ASSERT_TRUE(host.WaitFor([&] { return events.GetPendingCount() == 0; }));
    events.Close();
    // Adds 1 for each post answered with 200; more than one would mean that events were sent again
    // after being accepted.
    size_t accepted = 0;
    for (const sonvia::test::ReceivedPost& post : service.posts(FakeOnlineService::EventPath))
        accepted += post.status == 200;
    EXPECT_EQ(1u, accepted);
}

// Nothing listens on the closed port, so the service counts as unreachable. Once HomeUrl points to
// the fake service, the running worker has to notice without a restart.
TEST_F(EventManagerTest, WithTheServiceUnreachableNothingIsPostedAndEventsAreKept)
{
    settings.Set(L"HomeUrl", Wide("http://127.0.0.1:" + std::to_string(sonvia::test::closedPort()) + "/sonvia/home"));
    settings.Set(L"EventInterval", L"20");
    EventManager events(host, Sources());
    events.Initialize();
    playerStart.Fire(nullptr, false);
    playerExit.Fire(nullptr, false);
    // Events 6, 3 and 4 are all still held.
    EXPECT_EQ(3u, events.GetPendingCount());
    settings.Set(L"HomeUrl", Url(FakeOnlineService::HomePath));
    ASSERT_TRUE(service.waitForPosts(FakeOnlineService::EventPath, 1, std::chrono::seconds(60)));
    events.Close();
    // The very first post already carries all three, so none went out alone or was lost before.
    EXPECT_EQ((std::vector<std::string>{"6", "3", "4"}), EventIds(PostedDocument(0)));
}

TEST_F(EventManagerTest, EventsThatCannotBePostedKeepOnlyTheNewest)
{
    // Events may go over https only: this address never takes them.
    settings.Set(L"EventUrl", L"http://www.example.test/sonvia/events.svc");
    settings.Set(L"EventInterval", L"3600000");
    EventManager events(host, Sources());
    events.Initialize();
    const size_t limit = EventManager::MaxPendingEvents;
    // With event 6 from Initialize, limit + 11 events are recorded, so the 11 oldest go: event 6
    // and the values 0 to 9. Value 10 is then the oldest one kept.
    for (size_t i = 0; i < limit + 10; ++i)
        events.AddEvent(1, {Services::UsageEventData::Text(L"n", std::to_wstring(i))});
    EXPECT_EQ(limit, events.GetPendingCount());
    std::string text = events.GetDocumentText();
    // The closing quote belongs to the search text, so 90 or 95 cannot match in place of 9.
    EXPECT_EQ(std::string::npos, text.find("value=\"9\""));
    EXPECT_NE(std::string::npos, text.find("value=\"10\""));

    // A pass that cannot post puts them back, still within the limit.
    playerStart.Fire(nullptr, false);
    // Both conditions are needed: the log line shows that a pass has tried and given up, the count
    // that the events are back and still within the limit.
    ASSERT_TRUE(host.WaitFor([&] {
        return LogLines::All().find(L"the events are kept") != std::wstring::npos && events.GetPendingCount() == limit;
    }));
    text = events.GetDocumentText();
    // The start event came on top of a full list, so value 10 had to make room for it.
    EXPECT_EQ(std::string::npos, text.find("value=\"10\""));
    EXPECT_NE(std::string::npos, text.find("<event id=\"3\"")) << "the start, the newest, is kept";
    events.Close();
    EXPECT_EQ(0u, service.requestCount(FakeOnlineService::EventPath));
}

TEST_F(EventManagerTest, AnIntervalOfZeroPostsNothing)
{
    settings.Set(L"EventInterval", L"0");
    EventManager events(host, Sources());
    events.Initialize();
    playerStart.Fire(nullptr, false);
    // A thread id other than 0 shows that the worker really ran; without this wait the count of 0
    // could just mean that it had not started yet.
    ASSERT_TRUE(host.WaitFor([&] { return events.GetThreadId() != 0; }));
    events.Close();
    EXPECT_EQ(0u, service.requestCount(FakeOnlineService::EventPath));
}

// Fires each kind of source once with data and, for some, once without, then compares the tail of
// the document in one piece. A case that should record nothing would show up as an extra event
// between the expected ones.
TEST_F(EventManagerTest, SongsEchoversesAndTheExitBecomeEventsWithTheirData)
{
    settings.Set(L"EventInterval", L"0");
    EventManager events(host, Sources());
    events.Initialize();
    const std::string start = events.GetDocumentText();

    // Without columns the song still counts: it gives an event 1 that has no data items.
    Entry nameless;
    current = &nameless;
    Services::SourceEventArgs loaded(0, L"/music/a.mp3");
    sourceAdded.Fire(&loaded, false);

    // Columns 19, 5, 4, 15 and 27 become song, album, artist, genre and referrer; column 32
    // becomes the skin "Blue Room", without folder and extension. Column 29 is filled too but must
    // not appear.
    Entry song({{19, L"Song & \"Co\""}, {5, L"Album"}, {4, L"Artist"}, {15, L"Genre"}, {27, L"http://ref.test/"},
                {29, L"7"}, {32, L"/skins/Blue Room.sns"}});
    current = &song;
    sourceUpdated.Fire(&loaded, false);
    Services::SourceEventArgs noPath(0, L"");
    sourceUpdated.Fire(&noPath, false);  // nothing

    // An Echoverse from a page: its referrer is the library's.
    const fs::path page = folder.Path() / "skins" / "paged.sns";
    MakePackage(page);
    AddRow(page, L"http://pages.test/skin");
    currentSkin = Wide(page.string());
    // This manifest has neither uuid nor components, so the event holds just the referrer that
    // AddRow stored for the package.
    IO::SkinManifest bareManifest;
    Services::SkinEventArgs bare(L"", Wide(page.string()), &bareManifest);
    skinLoaded.Fire(&bare, false);
    // Without a current skin the next event gets no referrer, although the library still has the
    // row.
    currentSkin.clear();
    IO::SkinManifest madeManifest;
    madeManifest.properties[L"uuid"] = L"1234";
    // The empty component in the middle must be left out, so only room and visual are expected.
    for (const wchar_t* component : {L"room", L"", L"visual"})
        madeManifest.AddComponent(component);
    Services::SkinEventArgs made(L"", L"", &madeManifest);
    skinCreationEnded.Fire(&made, false);
    Services::SkinEventArgs noManifest(L"", L"", nullptr);
    skinLoaded.Fire(&noManifest, false);  // nothing

    Services::QueueEventArgs update(1, 0, 1);
    playlistItemUpdated.Fire(&update, false);  // never an event 5
    playerExit.Fire(nullptr, false);

    // The searched text runs to the closing events tag, so nothing may follow event 4. TinyXML
    // puts a value that holds a double quote between single quotes, hence the different quoting of
    // the song.
    const std::string text = MaskTimestamps(events.GetDocumentText());
    EXPECT_NE(std::string::npos,
              text.find("<event id=\"1\" timestamp=\"T\" /><event id=\"1\" timestamp=\"T\">"
                        "<data name=\"song\" type=\"STRING\" value='Song &amp; &quot;Co&quot;' />"
                        "<data name=\"album\" type=\"STRING\" value=\"Album\" />"
                        "<data name=\"artist\" type=\"STRING\" value=\"Artist\" />"
                        "<data name=\"genre\" type=\"STRING\" value=\"Genre\" />"
                        "<data name=\"skin\" type=\"STRING\" value=\"Blue Room\" />"
                        "<data name=\"referrer\" type=\"STRING\" value=\"http://ref.test/\" /></event>"
                        "<event id=\"0\" timestamp=\"T\">"
                        "<data name=\"referrer\" type=\"STRING\" value=\"http://pages.test/skin\" /></event>"
                        "<event id=\"0\" timestamp=\"T\">"
                        "<data name=\"skin\" type=\"STRING\" value=\"1234\" />"
                        "<data name=\"component\" type=\"STRING\" value=\"room\" />"
                        "<data name=\"component\" type=\"STRING\" value=\"visual\" /></event>"
                        "<event id=\"4\" timestamp=\"T\" /></events>"))
        << text;
    events.Close();
    // After Close the manager takes no more events and says so by answering false.
    EXPECT_FALSE(events.AddEvent(4));
}

// The service accepts the connection but holds its answer, so the worker is stuck in the transfer
// while the test goes on.
TEST_F(EventManagerTest, RecordingNeverWaitsForAPostAndCloseEndsAHeldPost)
{
    service.hangPosts(FakeOnlineService::EventPath);
    settings.Set(L"EventInterval", L"20");
    EventManager events(host, Sources());
    events.Initialize();
    playerStart.Fire(nullptr, false);
    ASSERT_TRUE(service.waitForHeldPost(FakeOnlineService::EventPath, std::chrono::seconds(60)));
    // The post is held: recording goes on and is kept for the next document.
    EXPECT_TRUE(events.AddEvent(4));
    // Events 6 and 3 have left with the held post, so the document shows only the one recorded
    // since.
    EXPECT_EQ((std::vector<std::string>{"4"}), EventIds(events.GetDocumentText()));
    // This must return although the service never answers; a Close that waited for the post would
    // hang the test here.
    events.Close();
    EXPECT_EQ(0u, events.GetPendingCount());
}

}  // namespace
}  // namespace Sonvia::Testing
