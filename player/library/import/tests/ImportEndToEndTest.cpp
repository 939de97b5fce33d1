// A generated music tree through the whole path: the import manager's worker,
// the importer "files", the real engine reading the tags, a real "SONVIA.db",
// and the GUI thread using its own library connection meanwhile.
#include "EngineImportFixture.h"

#include "CSQLiteDataTable.h"
#include "LibrarySession.h"
#include "errors/Exception.h"
#include "events/StatusEventArgs.h"
#include "helpers/Utf8Text.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <map>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Testing
{
namespace
{

using Strings = std::vector<std::wstring>;

constexpr int SongCount = 500;
constexpr int ArtistCount = 20;
constexpr int AlbumCount = 50;

std::string ArtistOf(int song)
{
    // Every other round of artists in capitals: still the same artists.
    const std::string name = "Artist " + std::to_string(song % ArtistCount);
    if ((song / ArtistCount) % 2 == 0)
        return name;
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper;
}

std::string AlbumOf(int song)
{
    return ((song / AlbumCount) % 2 == 0 ? "Album " : "album ") + std::to_string(song % AlbumCount);
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

class ImportEndToEndTest : public EngineImportFixture
{
protected:
    ImportEndToEndTest() : importer(FileServices())
    {
        MakeManager();
        manager->RegisterImporter(&importer);
    }

    ~ImportEndToEndTest() override
    {
        manager->Close();
        manager.reset();
    }

    // 500 tagged songs in folders by artist and album, 10 files that are not
    // audio, 2 ".mp3" files that are not either (left out), a hidden folder
    // and a link back up the tree.
    void WriteTree()
    {
        for (int song = 0; song < SongCount; ++song)
        {
            const std::string folder = "tree/" + ArtistOf(song) + "/" + AlbumOf(song) + "/";
            media.WriteMp3(File(folder + std::to_string(song) + ".mp3"),
                           {"Song " + std::to_string(song), ArtistOf(song), AlbumOf(song),
                            std::to_string(song % 12 + 1), std::to_string(1990 + song % 20)});
        }
        for (int other = 0; other < 10; ++other)
            TaggedFiles::WriteJunk(File("tree/notes/" + std::to_string(other) + (other % 2 ? ".txt" : ".jpg")),
                                   "not audio");
        TaggedFiles::WriteJunk(File("tree/damaged/corrupt one.mp3"), std::string(3000, '\x55'));
        TaggedFiles::WriteJunk(File("tree/damaged/corrupt two.mp3"), std::string("ID3\x03\x00\x00\x00\x00\x7f", 9));
        media.WriteMp3(File("tree/.hidden/secret.mp3"), {"Secret", "", "", "", ""});
        symlink("..", File("tree/damaged/up").c_str());
    }

    // Songs that lack their library entry or their entry in the playlist.
    int SongsWithoutEntry(int playlist)
    {
        return Count("SELECT COUNT(*) FROM SONG WHERE ID NOT IN (SELECT SONG_ID FROM PLAYLIST_ENTRY WHERE "
                     "PLAYLIST_ID = " + std::to_string(playlist) + ")");
    }

    Services::FileImporter importer;
};

TEST_F(ImportEndToEndTest, AGeneratedTreeComesInOnceWithItsTagsThroughTheWorker)
{
    WriteTree();
    StatusRecorder recorder(status);
    EventCounter started(manager->ImportStarted);
    EventCounter done(manager->ImportDone);
    manager->AddImportPath(L"files", WideFile("tree"));
    manager->StartImport(false);
    ASSERT_TRUE(WaitForDone(done, 1));

    EXPECT_EQ(SongCount, Count("SELECT COUNT(*) FROM SONG"));
    EXPECT_EQ(SongCount, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(AlbumCount, Count("SELECT COUNT(*) FROM ALBUM"));
    EXPECT_EQ(ArtistCount, Count("SELECT COUNT(*) FROM ARTIST"));
    EXPECT_EQ(0, SongsWithoutEntry(-2));
    EXPECT_EQ(0, Count("SELECT COUNT(*) FROM SONG WHERE LOCATION LIKE '%damaged%'"));
    EXPECT_EQ(1, started.Count());
    EXPECT_EQ(1, done.Count());

    // The library panel's query, on the GUI's connection.
    auto gui = OpenLibrary();
    Services::LibrarySession session(*gui);
    Services::CSQLiteDataTable table(gui->GetPlaylistEntryTable(-2));
    ASSERT_EQ(SongCount, table.GetRowCount());
    std::map<std::wstring, int> seen;
    for (int row = 0; row < table.GetRowCount(); ++row)
    {
        const std::wstring name = table.GetValue(row, 19);
        if (name.rfind(L"Song ", 0) != 0)
            continue;
        const int song = std::stoi(name.substr(5));
        ++seen[name];
        // Names of artists and albums are kept in the case they first came in.
        EXPECT_EQ(Lower(Helpers::FromUtf8(ArtistOf(song))), Lower(table.GetValue(row, 4))) << song;
        EXPECT_EQ(Lower(Helpers::FromUtf8(AlbumOf(song))), Lower(table.GetValue(row, 5))) << song;
        EXPECT_EQ(std::to_wstring(song % 12 + 1), table.GetValue(row, 28)) << song;
        EXPECT_EQ(std::to_wstring(1990 + song % 20), table.GetValue(row, 26)) << song;
    }
    EXPECT_EQ(static_cast<size_t>(SongCount), seen.size());

    const Strings texts = recorder.Texts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), L"Scanning \"" + WideFile("tree/damaged") + L"\""));
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), L"Importing \"Song 7\""));

    // Again: nothing new, and the same two left out.
    manager->StartImport(false);
    ASSERT_TRUE(WaitForDone(done, 2));
    EXPECT_EQ(SongCount, Count("SELECT COUNT(*) FROM SONG"));
    EXPECT_EQ(SongCount, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    // Told after each run, once its progress has ended.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Messages().size() == 2; }));
    const std::wstring told = L"2 files were not imported: the player cannot open them as audio.";
    EXPECT_EQ((Strings{told, told}), recorder.Messages());
    EXPECT_TRUE(LoggedErrors().empty());
    EXPECT_EQ(4u, LoggedWarnings().size());
}

TEST_F(ImportEndToEndTest, DroppedFilesGoIntoTheirPlaylist)
{
    media.WriteMp3(File("drop/one.mp3"), {"One", "", "", "", ""});
    media.WriteWav(File("drop/two.wav"));
    int playlist = 0;
    {
        auto gui = OpenLibrary();
        for (int n = 0; n < 7; ++n)
            playlist = gui->CreatePlaylist(L"List " + std::to_wstring(n));
    }
    ASSERT_EQ(7, playlist);
    EventCounter started(manager->ImportStarted);
    EventCounter done(manager->ImportDone);
    manager->QueueImport(L"files", {WideFile("drop/one.mp3"), WideFile("drop/two.wav")}, 7, L"");
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_EQ("One,two", Text("SELECT GROUP_CONCAT(SONG_NAME, ',') FROM (SELECT SONG_NAME FROM PLAYLISTVIEW "
                              "WHERE PLAYLIST_ID = 7 ORDER BY PLAY_INDEX)"));
    EXPECT_EQ(1, started.Count());
    EXPECT_EQ(1, done.Count());
}

// Two dropped folders: one holds a folder that cannot be read and a song file
// that is not audio. Everything readable comes in; the user is told once,
// at the end, what was left out.
TEST_F(ImportEndToEndTest, WhatCouldNotBeImportedIsToldOnceAtTheEnd)
{
    media.WriteMp3(File("first/a.mp3"), {"A", "", "", "", ""});
    media.WriteMp3(File("first/locked/b.mp3"), {"B", "", "", "", ""});
    TaggedFiles::WriteJunk(File("first/notes.mp3"), "not a song");
    media.WriteMp3(File("second/c.mp3"), {"C", "", "", "", ""});
    ASSERT_EQ(0, chmod(File("first/locked").c_str(), 0));
    StatusRecorder recorder(status);
    EventCounter done(manager->ImportDone);
    {
        OrdinaryUserFiles user(home.Root());
        if (!user.Active())
            GTEST_SKIP() << "permissions cannot be made to bind here";
        manager->QueueImport(L"files", {WideFile("first"), WideFile("second")}, -2, L"");
        ASSERT_TRUE(WaitForDone(done, 1));
    }
    EXPECT_EQ("A,C", Text("SELECT GROUP_CONCAT(NAME, ',') FROM (SELECT NAME FROM SONG ORDER BY NAME)"));
    ASSERT_TRUE(PumpUntil([&] { return !recorder.Messages().empty(); }));
    EXPECT_EQ((Strings{L"1 file was not imported: the player cannot open it as audio.\n"
                       L"1 folder could not be read; what it holds was not imported."}),
              recorder.Messages());
    EXPECT_EQ((Strings{L"begin Importing", L"end"}), recorder.Modes()) << "told once the progress has ended";
}

// Cancelled half-way from the GUI thread: the file stays whole, no song
// lacks its entries, and the next import brings in the rest.
TEST_F(ImportEndToEndTest, ACancelHalfWayLeavesAWholeLibraryThatALaterImportCompletes)
{
    WriteTree();
    int playlist = 0;
    {
        auto gui = OpenLibrary();
        playlist = gui->CreatePlaylist(L"Target");
    }
    int imported = 0;
    Services::ImportManager* importManager = manager.get();
    StatusRecorder recorder(status);
    EventCounter done(manager->ImportDone);
    // Counts the songs as the status line shows them, on the GUI thread.
    // Subscribed for its life: a failed wait below ends the test while the
    // import still reports.
    class CancelAt : public API::IEventHandler
    {
    public:
        CancelAt(SnEvent& event, int& count, Services::ImportManager* manager)
            : mEvent(event), mCount(count), mManager(manager)
        {
            mEvent.Subscribe(this);
        }
        ~CancelAt() override { mEvent.Unsubscribe(this); }
        int Invoke(API::IBase*, API::IEventArgs* args) override
        {
            const auto* status = static_cast<StatusEventArgs*>(args);
            if (status->Text.rfind(L"Importing ", 0) == 0 && ++mCount == SongCount / 2)
                mManager->Cancel();
            return 0;
        }
        SONVIA_RESERVED_SLOTS

    private:
        SnEvent& mEvent;
        int& mCount;
        Services::ImportManager* mManager;
    };
    auto cancelAt = std::make_unique<CancelAt>(status.StatusChanged, imported, importManager);

    manager->QueueImport(L"files", {WideFile("tree")}, playlist, L"");
    ASSERT_TRUE(WaitForDone(done, 1));
    cancelAt.reset();

    const int songs = Count("SELECT COUNT(*) FROM SONG");
    EXPECT_GE(songs, SongCount / 2);
    EXPECT_LT(songs, SongCount);
    EXPECT_EQ("ok", Text("PRAGMA integrity_check"));
    EXPECT_EQ(0, SongsWithoutEntry(-2));
    EXPECT_EQ(0, SongsWithoutEntry(playlist));
    EXPECT_EQ(songs, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = " + std::to_string(playlist)));

    manager->QueueImport(L"files", {WideFile("tree")}, playlist, L"");
    ASSERT_TRUE(WaitForDone(done, 2));
    EXPECT_EQ(SongCount, Count("SELECT COUNT(*) FROM SONG"));
    EXPECT_EQ(SongCount, Count("SELECT COUNT(*) FROM PLAYLIST_ENTRY WHERE PLAYLIST_ID = -2"));
    EXPECT_EQ(0, SongsWithoutEntry(playlist));
}

// The core's library answers the GUI while the worker writes.
TEST_F(ImportEndToEndTest, TheGuiLibraryKeepsWorkingDuringAnImport)
{
    WriteTree();
    auto gui = OpenLibrary();
    Services::LibrarySession session(*gui);
    EventCounter done(manager->ImportDone);
    manager->QueueImport(L"files", {WideFile("tree")}, -2, L"");

    int calls = 0;
    int failures = 0;
    auto longest = std::chrono::steady_clock::duration::zero();
    ASSERT_TRUE(PumpUntil([&] {
        if (done.Count() >= 1 && !manager->IsRunning())
            return true;
        const auto begin = std::chrono::steady_clock::now();
        try
        {
            const int playlist = gui->CreatePlaylist(L"During " + std::to_wstring(calls));
            API::MetaMap record;
            record[API::NAME] = L"During";
            const int song = gui->AddSong(L"http://127.0.0.1/during/" + std::to_wstring(calls), record, true);
            gui->AppendPlaylistEntry(playlist, song, 0);
            Services::CSQLiteDataTable table(gui->GetPlaylistEntryTable(-2));
            if (table.GetRowCount() < 1)
                ++failures;
        }
        catch (const Exception& failure)
        {
            ADD_FAILURE() << Helpers::ToUtf8(failure.GetMessage());
            ++failures;
        }
        longest = std::max(longest, std::chrono::steady_clock::now() - begin);
        ++calls;
        return false;
    }));
    EXPECT_GT(calls, 0);
    EXPECT_EQ(0, failures);
    EXPECT_EQ(SongCount + calls, Count("SELECT COUNT(*) FROM SONG"));
    RecordProperty("longest_gui_call_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
}

// The engine keeps one list of tags per source, and the GUI thread's loads
// write the first one too: the engine service makes each read one step.
TEST_F(ImportEndToEndTest, ASongLoadedOnTheGuiThreadMeanwhileNeverLendsItsTagsToAnImportedFile)
{
    for (int song = 0; song < 200; ++song)
        media.WriteMp3(File("tree/" + std::to_string(song) + ".mp3"), {"Song " + std::to_string(song), "", "", "", ""});
    media.WriteMp3(File("playing.mp3"), {"Playing", "Loaded", "Meanwhile", "", ""});
    EventCounter done(manager->ImportDone);
    manager->QueueImport(L"files", {WideFile("tree")}, -2, L"");
    int loads = 0;
    ASSERT_TRUE(PumpUntil([&] {
        if (done.Count() >= 1 && !manager->IsRunning())
            return true;
        engine->LoadFile(WideFile("playing.mp3"));
        ++loads;
        return false;
    }));
    // The first load begins while the worker reads; a load may run the worker's
    // calls to the GUI thread itself, so on a busy machine one may last the whole import.
    EXPECT_GE(loads, 1);
    EXPECT_EQ(200, Count("SELECT COUNT(*) FROM SONG"));
    const std::string prefix = File("tree/");
    EXPECT_EQ(0, Count("SELECT COUNT(*) FROM SONG WHERE NAME <> 'Song ' || REPLACE(SUBSTR(LOCATION, " +
                       std::to_string(prefix.size() + 1) + "), '.mp3', '')"));
    EXPECT_EQ(0, Count("SELECT COUNT(*) FROM SONGVIEW WHERE ARTIST IS NOT NULL OR ALBUM IS NOT NULL"));
}

} // namespace
} // namespace Sonvia::Testing
