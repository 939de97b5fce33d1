// The found-music pane on the program's services: a real library, the web
// playlist, playlist files served from 127.0.0.1.
#include "FileSystemPath.h"
#include "LibraryViewsTesting.h"
#include "WebPagesTesting.h"

#include "LeechPanel.h"
#include "ListViewControl.h"
#include "PlaylistChooser.h"
#include "SongView.h"

#include "support/LocalHttpServer.h"
#include "TestMedia.h"

#include "OnlineSettings.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"
#include "services/PathManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>

#include <wx/frame.h>
#include <wx/sizer.h>

namespace Sonvia::Testing {
namespace {

using Services::PlaylistViewColumn::SONG_LOCATION;
using Services::PlaylistViewColumn::SONG_NAME;
using Services::PlaylistViewColumn::SONG_REFERRER;
using UI::Panels::LeechPanel;
using sonvia::test::HttpReply;
using sonvia::test::HttpRequest;
using sonvia::test::LocalHttpServer;

const wxString Page = "http://127.0.0.1:9/page.html";
const wxString NoStreams = "SONVIA Found No Music Streams on this Page";
const wxString Looking = "SONVIA is Looking for Music Streams on this Page...";
// A list linked from a page that names far more than a page offers.
constexpr int BigListEntries = 1200;

// Runs its work when the scope ends, however a test leaves it.
class AtScopeEnd {
public:
    explicit AtScopeEnd(std::function<void()> work) : mWork(std::move(work)) {}
    ~AtScopeEnd() { mWork(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    std::function<void()> mWork;
};

wxArrayString List(std::initializer_list<const char*> items)
{
    wxArrayString list;
    for (const char* item : items)
        list.Add(wxString::FromUTF8(item));
    return list;
}

class LeechPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new LocalHttpServer();
        const std::vector<float> signal = sonvia::input::test::MakeSignal(44100 * 20, 2);
        const std::string mp3 = (ViewsWorld::Get().Home() / "found.mp3").string();
        const std::string failure = sonvia::input::test::WriteMp3(mp3, signal, 2, 44100);
        EXPECT_EQ("", failure);
        const std::vector<unsigned char> bytes = sonvia::input::test::ReadBytes(mp3);
        server->route("/found.mp3", [bytes](const HttpRequest&, HttpReply& reply) {
            reply.sendResponse(200, std::string(bytes.begin(), bytes.end()), "audio/mpeg");
        });
        const std::string base = server->url("/");
        server->route("/list.pls", [base](const HttpRequest&, HttpReply& reply) {
            reply.sendResponse(200,
                               "[playlist]\nFile1=" + base + "found.mp3\nTitle1=First\nFile2=" + base +
                                   "second.mp3\nNumberOfEntries=2\nVersion=2\n",
                               "audio/x-scpls");
        });
        server->route("/list.m3u", [base](const HttpRequest&, HttpReply& reply) {
            reply.sendResponse(200, "#EXTM3U\n" + base + "one.mp3\n#EXTINF:-1,Named\n" + base + "two.mp3\n",
                               "audio/x-mpegurl");
        });
        // Paths of this machine before and between the web locations; a
        // relative entry is a web location beside the list.
        server->route("/mixed.m3u", [base](const HttpRequest&, HttpReply& reply) {
            reply.sendResponse(200,
                               "/etc/passwd\nfile:///etc/passwd\n" + base +
                                   "found.mp3\n/home/user/private.mp3\nrelative.mp3\n",
                               "audio/x-mpegurl");
        });
        // Accepts, reads the request and never answers.
        server->route("/silent.m3u", [](const HttpRequest&, HttpReply& reply) {
            reply.waitForClose(std::chrono::minutes(10));
        });
        server->route("/broken.pls", [](const HttpRequest&, HttpReply& reply) {
            reply.sendResponse(200, "<html>not a playlist</html>", "text/html");
        });
        server->route("/big.m3u", [base](const HttpRequest&, HttpReply& reply) {
            std::string text;
            for (int entry = 0; entry < BigListEntries; ++entry)
                text += base + "big/" + std::to_string(entry) + ".mp3\n";
            reply.sendResponse(200, text, "audio/x-mpegurl");
        });
        // Held until the test lets it answer.
        server->route("/held.pls", [base](const HttpRequest&, HttpReply& reply) {
            reply.waitUntil([] {
                std::lock_guard<std::mutex> guard(heldLock);
                return heldAnswers;
            }, std::chrono::seconds(60));
            reply.sendResponse(200, "[playlist]\nFile1=" + base + "found.mp3\nNumberOfEntries=1\n", "audio/x-scpls");
        });
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ViewsWorld::Get().Reset();
        // Emptied as the program empties it: its songs leave the library too,
        // so no later test finds one of them under this test's name.
        Playlists().RemoveAllEntries(-3);
        rows = LibraryRows::Now();
        panel = new LeechPanel(ViewsWorld::Get().Frame());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        ViewsWorld::Get().Frame()->SetSizer(sizer, true);
        panel->Initialize();
        ViewsWorld::Get().Frame()->Layout();
        ProcessEvents();
    }
    void TearDown() override
    {
        UI::PlaylistChooser::SetHook(nullptr);
        panel->Close();
        ViewsWorld::Get().Frame()->SetSizer(nullptr, true);
        panel->Destroy();
        ProcessEvents();
        Playlists().RemoveAllEntries(-3);
        EXPECT_EQ(rows, LibraryRows::Now()) << "the library as the test found it";
    }

    static Services::PlaylistManager& Playlists() { return ViewsWorld::Get().Playlists(); }
    static Services::Playlist& Web() { return *Playlists().GetPlaylist(-3); }
    static std::vector<std::wstring> Column(int column)
    {
        std::vector<std::wstring> values;
        for (auto& entry : Web().GetEntries())
            values.push_back(entry.GetMeta(column));
        return values;
    }
    static wxString Url(const std::string& path) { return wxString::FromUTF8(server->url(path)); }
    // The playlist files a page names are in.
    bool Scanned() { return RunUntil([this] { return !panel->IsScanning(); }, 20000); }

    static void Hold(bool held)
    {
        std::lock_guard<std::mutex> guard(heldLock);
        heldAnswers = !held;
    }

    static LocalHttpServer* server;
    static std::mutex heldLock;
    static bool heldAnswers;
    LeechPanel* panel = nullptr;
    LibraryRows rows;
};

LocalHttpServer* LeechPanelTest::server = nullptr;
std::mutex LeechPanelTest::heldLock;
bool LeechPanelTest::heldAnswers = true;

TEST_F(LeechPanelTest, AnUnchangedListIsKeptUntilARescanIsAskedAndAnotherOrderCountsAsNew)
{
    EventCounter rebuilds(Playlists().UpdatePlaylist);
    const wxArrayString streams = List({"http://127.0.0.1:9/a.mp3", "http://127.0.0.1:9/b.mp3"});
    EXPECT_TRUE(panel->SetStreams(Page, streams));
    ASSERT_EQ(2, Web().GetItemCount());
    const int afterFirst = rebuilds.count;

    // The same list again leaves the web playlist and the page as they were.
    EXPECT_FALSE(panel->SetStreams("http://other.example/", streams));
    EXPECT_EQ(afterFirst, rebuilds.count);
    EXPECT_EQ(Page, panel->GetPageAddress());

    panel->RequestRescan();
    EXPECT_TRUE(panel->SetStreams(Page, streams));
    EXPECT_LT(afterFirst, rebuilds.count);
    EXPECT_FALSE(panel->SetStreams(Page, streams)) << "the rescan is asked once";

    EXPECT_TRUE(panel->SetStreams(Page, List({"http://127.0.0.1:9/b.mp3", "http://127.0.0.1:9/a.mp3"})));
    EXPECT_EQ((std::vector<std::wstring>{L"b.mp3", L"a.mp3"}), Column(SONG_NAME));
    EXPECT_EQ((std::vector<std::wstring>{Page.ToStdWstring(), Page.ToStdWstring()}), Column(SONG_REFERRER));
    EXPECT_EQ(2, panel->GetSongView()->GetList()->GetItemCount());
}

TEST_F(LeechPanelTest, StatusTextCountsTheEntries)
{
    EXPECT_EQ("SONVIA Found No Music Streams on this Page", panel->GetStatusText());
    panel->SetStreams(Page, List({"http://127.0.0.1:9/one.mp3"}));
    EXPECT_EQ("SONVIA Found 1 Music Stream - Double-Click Below to Play", panel->GetStatusText());
    wxArrayString twelve;
    for (int i = 0; i < 12; ++i)
        twelve.Add(wxString::Format("http://127.0.0.1:9/%d.mp3", i));
    panel->SetStreams(Page, twelve);
    EXPECT_EQ("SONVIA Found 12 Music Streams - Double-Click Below to Play", panel->GetStatusText());
    panel->ResetStatus();
    EXPECT_EQ("SONVIA Found No Music Streams on this Page", panel->GetStatusText());
    panel->SetStreams(Page, wxArrayString());
    EXPECT_EQ(0, Web().GetItemCount());
    EXPECT_EQ("SONVIA Found No Music Streams on this Page", panel->GetStatusText());
}

TEST_F(LeechPanelTest, TitlesAreDecodedWhileLocationsKeepTheirEscapes)
{
    // "Ünder" as the page hands it over: one character per UTF-8 byte.
    const wxString mangled = wxString("http://127.0.0.1:9/") + wxUniChar(0xC3) + wxUniChar(0x9C) + "nder.mp3";
    wxArrayString streams = List({"http://127.0.0.1:9/My%20Song.mp3", "http://127.0.0.1:9/music.mp3/stream"});
    streams.Add(mangled);
    panel->SetStreams(Page, streams);
    EXPECT_EQ((std::vector<std::wstring>{L"My Song.mp3", L"stream.", L"\u00DCnder.mp3"}), Column(SONG_NAME));
    const std::vector<std::wstring> locations = Column(SONG_LOCATION);
    ASSERT_EQ(3u, locations.size());
    EXPECT_EQ(L"http://127.0.0.1:9/My%20Song.mp3", locations[0]);
    EXPECT_EQ(L"http://127.0.0.1:9/\u00DCnder.mp3", locations[2]);

    // Played as a new entry, the name is the file's name without its
    // extension or query (the library stores names unescaped).
    Playlists().RemoveAllEntries(-3);
    panel->PlayStream("http://127.0.0.1:9/Other%20Song.mp3?x=1");
    EXPECT_EQ((std::vector<std::wstring>{L"Other Song"}), Column(SONG_NAME));
    EXPECT_EQ((std::vector<std::wstring>{L"http://127.0.0.1:9/Other%20Song.mp3?x=1"}), Column(SONG_LOCATION));
}

// Links whose paths differ only in letter case name two files: two songs,
// each entry of the web playlist its own. The scheme (or host) in other
// letters names the same song.
TEST_F(LeechPanelTest, LinksWhosePathsDifferOnlyInLetterCaseAreTwoSongsEachEntryItsOwn)
{
    panel->SetStreams(Page, List({"http://127.0.0.1:9/Case.mp3", "http://127.0.0.1:9/case.mp3"}));
    EXPECT_EQ((std::vector<std::wstring>{L"http://127.0.0.1:9/Case.mp3", L"http://127.0.0.1:9/case.mp3"}),
              Column(SONG_LOCATION));

    panel->PlayStream("HTTP://127.0.0.1:9/case.mp3");
    EXPECT_EQ(2, Web().GetItemCount());
    EXPECT_EQ(1, Playlists().GetCurrentIndex());
    panel->PlayStream("http://127.0.0.1:9/CASE.mp3");
    EXPECT_EQ((std::vector<std::wstring>{L"http://127.0.0.1:9/Case.mp3", L"http://127.0.0.1:9/case.mp3",
                                         L"http://127.0.0.1:9/CASE.mp3"}),
              Column(SONG_LOCATION));
    EXPECT_EQ(2, Playlists().GetCurrentIndex());
}

TEST_F(LeechPanelTest, PlaylistFilesOnThePageContributeEveryEntryButPlayOnlyTheFirst)
{
    panel->SetStreams(Page, List({server->url("/list.pls").c_str(), server->url("/list.m3u").c_str()}));
    ASSERT_TRUE(Scanned());
    EXPECT_EQ((std::vector<std::wstring>{L"First", L"Untitled", L"Untitled", L"Named"}), Column(SONG_NAME));
    EXPECT_EQ(Url("/found.mp3").ToStdWstring(), Column(SONG_LOCATION)[0]);
    EXPECT_EQ(Page.ToStdWstring(), Column(SONG_REFERRER)[3]);

    Playlists().RemoveAllEntries(-3);
    panel->SetPageAddress(Page);
    EXPECT_TRUE(panel->PlayStream(Url("/list.pls")));
    ASSERT_TRUE(RunUntil([] { return Web().GetItemCount() > 0; }, 20000));
    EXPECT_EQ((std::vector<std::wstring>{Url("/found.mp3").ToStdWstring()}), Column(SONG_LOCATION));
    EXPECT_EQ(-3, Playlists().GetActivePlaylistId());
    EXPECT_EQ(0, Playlists().GetCurrentIndex());
    EXPECT_TRUE(RunUntil([] { return Playlists().IsPlaying(); }, 20000)) << "the served MP3 plays";

    // A stream the web playlist holds already is played, not added again.
    EXPECT_TRUE(panel->PlayStream(Url("/found.mp3")));
    EXPECT_EQ(1, Web().GetItemCount());
    EXPECT_EQ(0, Playlists().GetCurrentIndex());
}

// A list on a page names only web locations: local paths in it are neither
// shown nor played.
TEST_F(LeechPanelTest, AListOnAPageKeepsOnlyItsWebLocations)
{
    const std::vector<std::wstring> web{Url("/found.mp3").ToStdWstring()};
    panel->SetStreams(Page, List({server->url("/mixed.m3u").c_str()}));
    ASSERT_TRUE(Scanned());
    EXPECT_EQ((std::vector<std::wstring>{web[0], Url("/relative.mp3").ToStdWstring()}), Column(SONG_LOCATION));

    Playlists().RemoveAllEntries(-3);
    panel->SetPageAddress(Page);
    EXPECT_TRUE(panel->PlayStream(Url("/mixed.m3u")));
    ASSERT_TRUE(RunUntil([] { return Web().GetItemCount() > 0; }, 20000));
    EXPECT_EQ(web, Column(SONG_LOCATION));
    EXPECT_TRUE(RunUntil([] { return Playlists().IsPlaying(); }, 20000)) << "the served MP3 plays";
}

// A list on a server that never answers is fetched aside: the panel goes
// on, a newer page's streams end the scan and are shown, and a close ends
// the scan under way (without a time limit nothing else would).
TEST_F(LeechPanelTest, AListOnASilentServerKeepsNothingWaitingAndANewerPageOrACloseEndsItsScan)
{
    // No time limit for a transfer, set where the program reads it and put back at the end.
    AppSettings noTimeLimit({{Net::OnlineSettings::TotalTimeout, L"0"}});
    const size_t before = server->requests().size();
    EXPECT_TRUE(panel->SetStreams(Page, List({server->url("/silent.m3u").c_str()})));
    ASSERT_TRUE(server->waitForRequests(before + 1, std::chrono::seconds(30)));
    EXPECT_TRUE(panel->IsScanning());
    EXPECT_EQ(0, Web().GetItemCount());
    // Not "no streams" while the page's list may still bring some.
    EXPECT_EQ(Looking, panel->GetStatusText());
    panel->ResetStatus();
    EXPECT_EQ(Looking, panel->GetStatusText());

    EXPECT_TRUE(panel->SetStreams("http://127.0.0.1:9/other.html", List({"http://127.0.0.1:9/newer.mp3"})));
    EXPECT_EQ((std::vector<std::wstring>{L"http://127.0.0.1:9/newer.mp3"}), Column(SONG_LOCATION));
    ASSERT_TRUE(Scanned()) << "the older scan ended";
    EXPECT_EQ((std::vector<std::wstring>{L"http://127.0.0.1:9/newer.mp3"}), Column(SONG_LOCATION));

    // Left under way: the close of TearDown ends it.
    EXPECT_TRUE(panel->SetStreams(Page, List({server->url("/silent.m3u").c_str()})));
    ASSERT_TRUE(server->waitForRequests(before + 2, std::chrono::seconds(30)));
    panel->Close();
    EXPECT_FALSE(panel->IsScanning());
}

// A page that links a list of a hundred thousand entries fills neither the
// library nor the window with them: the page's share is listed, the rest is
// told as left out (a list after the share is counted, not read), and the
// next page takes the share's songs away again.
TEST_F(LeechPanelTest, APageListsAtMostItsShareOfStreamsAndTellsTheRestAsLeftOut)
{
    const int songsBefore = LibrarySongCount();
    panel->SetStreams(Page, List({"http://127.0.0.1:9/before.mp3", server->url("/big.m3u").c_str(),
                                  "http://127.0.0.1:9/after.mp3", server->url("/list.m3u").c_str()}));
    ASSERT_TRUE(Scanned());
    const std::vector<std::wstring> locations = Column(SONG_LOCATION);
    ASSERT_EQ(LeechPanel::MaxFoundStreams, locations.size());
    EXPECT_EQ(L"http://127.0.0.1:9/before.mp3", locations.front());
    EXPECT_EQ(Url("/big/0.mp3").ToStdWstring(), locations[1]);
    EXPECT_EQ(Url("/big/" + std::to_string(LeechPanel::MaxFoundStreams - 2) + ".mp3").ToStdWstring(), locations.back());
    const size_t leftOut = BigListEntries + 4 - LeechPanel::MaxFoundStreams;
    EXPECT_EQ(wxString::Format("SONVIA Found %lu Music Streams, %lu More Left Out - Double-Click Below to Play",
                               static_cast<unsigned long>(LeechPanel::MaxFoundStreams),
                               static_cast<unsigned long>(leftOut)),
              panel->GetStatusText());
    EXPECT_EQ(songsBefore + static_cast<int>(LeechPanel::MaxFoundStreams), LibrarySongCount());
    EXPECT_EQ(panel->GetSongView()->GetList()->GetItemCount(), static_cast<long>(LeechPanel::MaxFoundStreams));

    // The next page's streams replace them, songs and all.
    EXPECT_TRUE(panel->SetStreams("http://127.0.0.1:9/next.html", List({"http://127.0.0.1:9/next.mp3"})));
    EXPECT_EQ((std::vector<std::wstring>{L"http://127.0.0.1:9/next.mp3"}), Column(SONG_LOCATION));
    EXPECT_EQ(songsBefore + 1, LibrarySongCount());
    EXPECT_EQ("SONVIA Found 1 Music Stream - Double-Click Below to Play", panel->GetStatusText());
}

// The window never waits for a whole page: its streams go in a slice per
// turn of the event loop, and a newer page drops what is still to come.
TEST_F(LeechPanelTest, APagesStreamsGoInASliceAtATurnAndANewerPageDropsTheRest)
{
    const size_t count = LeechPanel::StreamsPerTurn * 2 + 3;
    wxArrayString streams = List({server->url("/found.mp3").c_str()});
    for (size_t index = 1; index < count; ++index)
        streams.Add(wxString::Format("http://127.0.0.1:9/slice/%lu.mp3", static_cast<unsigned long>(index)));
    panel->SetPlayFirstFound(true);
    EXPECT_TRUE(panel->SetStreams(Page, streams));
    EXPECT_EQ(static_cast<int>(LeechPanel::StreamsPerTurn), Web().GetItemCount());
    EXPECT_TRUE(panel->IsScanning());
    EXPECT_EQ(0, Playlists().GetCurrentIndex()) << "the first stream plays with the first slice";
    ASSERT_TRUE(Scanned());
    EXPECT_EQ(static_cast<int>(count), Web().GetItemCount());
    EXPECT_EQ(wxString::Format("SONVIA Found %lu Music Streams - Double-Click Below to Play",
                               static_cast<unsigned long>(count)),
              panel->GetStatusText());

    panel->RequestRescan();
    EXPECT_TRUE(panel->SetStreams(Page, streams));
    EXPECT_TRUE(panel->SetStreams("http://127.0.0.1:9/other.html", List({"http://127.0.0.1:9/other.mp3"})));
    ProcessEvents();
    EXPECT_FALSE(panel->IsScanning());
    EXPECT_EQ((std::vector<std::wstring>{L"http://127.0.0.1:9/other.mp3"}), Column(SONG_LOCATION));

    // A media link of another page empties the list: the rest stays out too.
    EXPECT_TRUE(panel->SetStreams(Page, streams));
    panel->EmptyFound();
    ProcessEvents();
    EXPECT_FALSE(panel->IsScanning());
    EXPECT_EQ(0, Web().GetItemCount());
}

// A list clicked on a page, or the first stream of a page to be played once
// its lists are in, never starts over what the user chose meanwhile.
TEST_F(LeechPanelTest, AStreamThatComesInAfterTheUsersLaterChoiceDoesNotPlayOverIt)
{
    const std::wstring mine = ViewsWorld::Get().WriteWav("mine.wav", 30.0);
    ViewsWorld::Get().AddSong(mine, {{API::NAME, L"Mine"}});
    ViewsWorld::Get().ReloadLibrary();
    // The song leaves the library (and its file the home) with the test.
    const AtScopeEnd takeBack([&mine] {
        std::vector<Services::PlaylistItem>& entries = Playlists().GetPlaylist(-2)->GetEntries();
        for (size_t index = 0; index < entries.size(); ++index) {
            if (entries[index].GetMeta(SONG_LOCATION) == mine) {
                Playlists().RemoveEntries(-2, {static_cast<int>(index)}, false);
                break;
            }
        }
        std::error_code ignored;
        std::filesystem::remove(sonvia::PathBytes(mine), ignored);
    });
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    const auto chooseMine = [&] {
        std::vector<Services::PlaylistItem>& entries = Playlists().GetPlaylist(-2)->GetEntries();
        for (size_t index = 0; index < entries.size(); ++index) {
            if (entries[index].GetMeta(SONG_LOCATION) == mine)
                Playlists().PlayEntry(-2, static_cast<int>(index), false);
        }
    };
    enum class Later { Nothing, ASong, Stop };
    enum class Path { Clicked, FirstOfThePage };
    struct Case {
        Path path;
        Later later;
    };
    const Case cases[] = {{Path::Clicked, Later::Nothing},         {Path::Clicked, Later::ASong},
                          {Path::Clicked, Later::Stop},            {Path::FirstOfThePage, Later::Nothing},
                          {Path::FirstOfThePage, Later::ASong},    {Path::FirstOfThePage, Later::Stop}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(test.path) << ", later "
                                        << static_cast<int>(test.later));
        ViewsWorld::Get().Reset();
        Playlists().RemoveAllEntries(-3);
        panel->SetStreams(Page, wxArrayString());
        Hold(true);
        const size_t requests = server->requests().size();
        if (test.path == Path::Clicked) {
            EXPECT_TRUE(panel->PlayStream(Url("/held.pls")));
        } else {
            panel->SetPlayFirstFound(true);
            panel->SetStreams(Page, List({server->url("/held.pls").c_str()}));
        }
        ASSERT_TRUE(server->waitForRequests(requests + 1, std::chrono::seconds(30)));
        if (test.later == Later::ASong)
            chooseMine();
        else if (test.later == Later::Stop)
            Playlists().Stop();
        Hold(false);
        ASSERT_TRUE(RunUntil([this] { return !panel->IsScanning() && !Playlists().IsImportingPlaylistFiles(); }, 20000));
        if (test.later == Later::Nothing) {
            EXPECT_TRUE(RunUntil([&] { return engine.IsPlaying() && engine.GetSourceName(0) == Url("/found.mp3").ToStdWstring(); }, 20000));
        } else {
            // The stream would be on its way now.
            EXPECT_FALSE(engine.IsAsyncLoad());
            EXPECT_EQ(test.later == Later::ASong, engine.IsPlaying());
            if (test.later == Later::ASong) {
                EXPECT_EQ(mine, engine.GetSourceName(0));
            }
        }
    }
    Hold(false);
}

TEST_F(LeechPanelTest, OnlyUnreadablePlaylistsEmptyTheListAndKeepPlayFirstForTheNextEntries)
{
    panel->SetStreams(Page, List({"http://127.0.0.1:9/x.mp3"}));
    panel->SetPlayFirstFound(true);
    EXPECT_TRUE(panel->SetStreams(Page, List({server->url("/broken.pls").c_str(), server->url("/missing.m3u").c_str()})));
    EXPECT_EQ(Looking, panel->GetStatusText());
    ASSERT_TRUE(Scanned());
    EXPECT_EQ(0, Web().GetItemCount());
    EXPECT_EQ(NoStreams, panel->GetStatusText());
    EXPECT_TRUE(panel->IsPlayFirstFound());

    const wxArrayString streams = List({server->url("/found.mp3").c_str()});
    EXPECT_TRUE(panel->SetStreams(Page, streams));
    EXPECT_FALSE(panel->IsPlayFirstFound());
    EXPECT_EQ(-3, Playlists().GetActivePlaylistId());
    EXPECT_EQ(0, Playlists().GetCurrentIndex());

    // An unchanged list also plays once the flag is set again.
    ViewsWorld::Get().Reset();
    panel->SetPlayFirstFound(true);
    EXPECT_FALSE(panel->SetStreams(Page, streams));
    EXPECT_FALSE(panel->IsPlayFirstFound());
    EXPECT_EQ(-3, Playlists().GetActivePlaylistId());
    EXPECT_EQ(0, Playlists().GetCurrentIndex());
}

TEST_F(LeechPanelTest, AddLinksPutsTheTickedStreamsIntoTheChosenPlaylistAndTheLibraryInRowOrder)
{
    panel->SetStreams(Page, List({"http://127.0.0.1:9/add-a.mp3", "http://127.0.0.1:9/add-b.mp3",
                                  "http://127.0.0.1:9/add-c.mp3"}));
    int asked = 0;
    UI::PlaylistChooser::SetHook([&asked](wxWindow*, int&) {
        ++asked;
        return false;
    });
    panel->OnAddLinks();
    ASSERT_EQ(1u, ModalAnswers::Get().GetShown().size());
    EXPECT_EQ("No Music Streams were checked.", ModalAnswers::Get().GetShown()[0].text);
    EXPECT_EQ("Sonvia Info", ModalAnswers::Get().GetShown()[0].caption);
    EXPECT_EQ(0, asked);

    const int target = ViewsWorld::Get().MakePlaylist(L"Found here", {});
    // The playlist goes with the test, and its songs with the web playlist's.
    const AtScopeEnd takeBack([target] { Playlists().DeletePlaylistAndSongs(target); });
    UI::PlaylistChooser::SetHook([target](wxWindow*, int& id) {
        id = target;
        return true;
    });
    auto* list = panel->GetSongView()->GetList();
    list->SetItemChecked(2, true);
    list->SetItemChecked(0, true);
    wxCommandEvent click(wxEVT_MENU, LeechPanel::AddLinksId);
    panel->GetEventHandler()->ProcessEvent(click);

    std::vector<std::wstring> names;
    for (auto& entry : Playlists().GetPlaylist(target)->GetEntries())
        names.push_back(entry.GetMeta(SONG_NAME));
    EXPECT_EQ((std::vector<std::wstring>{L"add-a.mp3", L"add-c.mp3"}), names);
    int inLibrary = 0;
    for (auto& entry : Playlists().GetPlaylist(-2)->GetEntries()) {
        const std::wstring name = entry.GetMeta(SONG_NAME);
        inLibrary += name == L"add-a.mp3" || name == L"add-c.mp3" ? 1 : name == L"add-b.mp3" ? 100 : 0;
    }
    EXPECT_EQ(2, inLibrary);
}

}  // namespace
}  // namespace Sonvia::Testing
