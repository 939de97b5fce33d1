// Loading local files and playlist files: the source table, its events, the
// Echoverse reload on a new channel count, and failures that change nothing.
#include "EngineTestSupport.h"


#include "errors/AudioException.h"
#include "helpers/Utf8Text.h"

#include "TestMedia.h"

namespace Sonvia::Testing {
namespace {

using Services::AudioException;

// The first stereo song causes no reload; the changes from 2 channels to 1 and back to 2 cause one
// each. Source 0 is there from the start, so each load updates it and none adds a source.
TEST_F(EngineTest, LoadingStereoMonoStereoUpdatesSourceZeroAndReloadsOnChannelChangesOnly)
{
    Start();
    EventRecorder added(engine->SourceAdded, KeepSource);
    EventRecorder updated(engine->SourceUpdated, KeepSource);
    const std::wstring stereo = Helpers::FromUtf8(WriteWav("stereo.wav", 2, 2.0));
    const std::wstring mono = Helpers::FromUtf8(WriteWav("mono.wav", 1, 2.0));

    engine->LoadFile(stereo);
    EXPECT_EQ(0, host.SkinReloads());
    EXPECT_TRUE(engine->IsPlaying());
    engine->LoadFile(mono);
    EXPECT_EQ(1, host.SkinReloads());
    EXPECT_EQ(1, engine->GetSourceChannelCount(0));
    engine->LoadFile(stereo);
    EXPECT_EQ(2, host.SkinReloads());

    EXPECT_EQ(0, added.Count());
    EXPECT_EQ((std::vector<std::wstring>{L"0:" + stereo, L"0:" + mono, L"0:" + stereo}), updated.Values());
    EXPECT_EQ(stereo, engine->GetSourceName(0));
    EXPECT_EQ(2, engine->GetSourceChannelCount(0));
    EXPECT_EQ(1, engine->GetSourceCount());
    EXPECT_FALSE(engine->IsLoading());
}

// The Echoverse reload is a side task of loading: its failure must not reach the caller of
// LoadFile or keep the song from playing.
TEST_F(EngineTest, AFailedEchoverseReloadStillPlaysTheSong)
{
    Start();
    host.skinReloadFails = true;
    EXPECT_NO_THROW(engine->LoadFile(Helpers::FromUtf8(WriteWav("mono.wav", 1, 2.0))));
    // Shows that the reload was tried, and so that it did fail; without this the test could pass
    // with no failure at all.
    EXPECT_EQ(1, host.SkinReloads());
    EXPECT_TRUE(engine->IsPlaying());
}

TEST_F(EngineTest, AnEmptyPathUnloadsTheSongAndPlaysNothing)
{
    Start();
    EventRecorder updated(engine->SourceUpdated, KeepSource);
    engine->LoadFile(Helpers::FromUtf8(WriteWav("song.wav", 2, 5.0)));
    engine->Stop();
    engine->LoadFile(L"");
    EXPECT_FALSE(engine->IsPlaying());
    // The recorder writes index, colon and path, so "0:" is source 0 with an empty path: unloading
    // is announced like any other load.
    EXPECT_EQ(L"0:", updated.Values().back());
    EXPECT_EQ(L"", engine->GetSourceName(0));
    EXPECT_EQ(0, engine->GetSourceChannelCount(0)) << "nothing loaded, no channels";
    EXPECT_EQ(0, engine->GetTotalTime());
}

TEST_F(EngineTest, AMissingFileThrowsTheEngineTextAndLeavesSourceZeroAsItWas)
{
    Start();
    const std::wstring song = Helpers::FromUtf8(WriteWav("song.wav", 2, 5.0));
    engine->LoadFile(song);
    // Attached after the good load, so the count below covers the failed one alone.
    EventRecorder updated(engine->SourceUpdated);
    const std::wstring missing = Helpers::FromUtf8(home.Path("files/missing.wav"));
    try {
        engine->LoadFile(missing);
        FAIL() << "no exception";
    } catch (const AudioException& error) {
        // The exception carries the engine's last error text unchanged. It is compared at once,
        // before further engine calls.
        EXPECT_EQ(std::wstring(SNV_GetLastError()), error.GetMessage());
        EXPECT_NE(std::wstring::npos, error.GetMessage().find(L"missing.wav")) << error.GetMessageUtf8();
    }
    // The name and the channel count still belong to the first song: the table is changed only by
    // a load that succeeds.
    EXPECT_EQ(song, engine->GetSourceName(0));
    EXPECT_EQ(2, engine->GetSourceChannelCount(0));
    EXPECT_EQ(0, updated.Count());
    EXPECT_FALSE(engine->IsLoading());
}

TEST_F(EngineTest, APlaylistFilePlaysItsFirstEntry)
{
    Start();
    EventRecorder updated(engine->SourceUpdated, KeepSource);
    // Mono on purpose: the channel count of 1 below then shows that the entry itself was opened.
    const std::string entry = WriteWav("entry.wav", 1, 2.0);
    const std::string list = home.Path("files/list.m3u");
    sonvia::input::test::WriteText(list, "#EXTM3U\n" + entry + "\nhttp://127.0.0.1:1/second.mp3\n");

    engine->LoadFile(Helpers::FromUtf8(list));
    // The table keeps the location asked for, the event names what plays.
    EXPECT_EQ(Helpers::FromUtf8(list), engine->GetSourceName(0));
    EXPECT_EQ((std::vector<std::wstring>{L"0:" + Helpers::FromUtf8(entry)}), updated.Values());
    EXPECT_EQ(1, engine->GetSourceChannelCount(0));
    EXPECT_TRUE(engine->IsPlaying());

    // A remote first entry opens as a stream; source 0 waits for its result.
    const std::string streams = home.Path("files/streams.m3u");
    // The local file in second place is playable, but it is not tried in place of the stream: only
    // the first entry counts.
    sonvia::input::test::WriteText(streams, "http://127.0.0.1:1/stream.mp3\n" + entry + "\n");
    engine->LoadFile(Helpers::FromUtf8(streams));
    // LoadFile returns with the stream still opening. Until the result is in, the table keeps the
    // earlier list and no further update is announced.
    EXPECT_TRUE(engine->IsAsyncLoad());
    EXPECT_TRUE(engine->IsLoading());
    EXPECT_EQ(Helpers::FromUtf8(list), engine->GetSourceName(0));
    EXPECT_EQ(1u, updated.Values().size());
    // Nothing listens there: the stream fails, and no connection outlives the test.
    EventRecorder results(engine->LoadResult, KeepMessage);
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 1; }));
    // An empty text would mean success, so any text at all is the failure expected here.
    EXPECT_NE(L"", results.Values().at(0));
}

// Three lists that yield no entry are loaded in turn, then one that does. None of the three
// throws: the host is given a message instead, and source 0 is not updated.
TEST_F(EngineTest, APlaylistWithoutEntriesIsNotPlayedAndAnExtensionInCapitalsNamesAPlaylist)
{
    Start();
    EventRecorder updated(engine->SourceUpdated);
    const std::string empty = home.Path("files/empty.pls");
    sonvia::input::test::WriteText(empty, "[playlist]\nNumberOfEntries=0\n");
    engine->LoadFile(Helpers::FromUtf8(empty));
    // A remote playlist is read from the local copy the host fetches.
    engine->LoadFile(L"http://127.0.0.1:1/list.m3u");
    // A list whose only line is too long to be read says so.
    const std::string tooLong = home.Path("files/signed.m3u");
    // The address has 26 characters before the 1000 x's, 1026 bytes in all, which is over the
    // limit of 999 that the message names.
    sonvia::input::test::WriteText(tooLong, "http://cdn.test/a.mp3?sig=" + std::string(1000, 'x') + "\n");
    engine->LoadFile(Helpers::FromUtf8(tooLong));
    // One message for each load, in order; the empty list and the fetched one share the same text.
    EXPECT_EQ((std::vector<std::wstring>{L"Could not find a valid entry in the playlist.",
                                         L"Could not find a valid entry in the playlist.",
                                         L"The playlist \"" + Helpers::FromUtf8(tooLong) +
                                             L"\" could not be read: 1 line was left out, longer than 999 bytes."}),
              host.Messages());
    // Only the remote list is fetched; the two local ones are read where they are.
    EXPECT_EQ((std::vector<std::wstring>{L"http://127.0.0.1:1/list.m3u"}), host.fetched);
    EXPECT_EQ(0, updated.Count());
    EXPECT_FALSE(engine->IsLoading());

    // "MIX.M3U" is an M3U list like any other: its entry plays.
    const std::string capitals = home.Path("files/LIST.M3U");
    // Neither line starting with # is taken for an entry, so entry.wav is the first one.
    sonvia::input::test::WriteText(capitals, "#EXTM3U\n#EXTVLCOPT:x\nentry.wav\n");
    WriteWav("entry.wav", 2, 1.0);
    engine->LoadFile(Helpers::FromUtf8(capitals));
    // The count stays at the three messages from before, so this load added none.
    EXPECT_EQ(3u, host.Messages().size()) << "nothing more told";
    EXPECT_EQ(1, updated.Count());
    EXPECT_TRUE(engine->IsPlaying());
}

}  // namespace
}  // namespace Sonvia::Testing
