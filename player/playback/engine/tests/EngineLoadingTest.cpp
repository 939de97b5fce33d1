// Loading local files and playlist files: the source table, its events, the
// Echoverse reload on a new channel count, and failures that change nothing.
#include "EngineTestSupport.h"

#include "engine/PlaylistFileReader.h"

#include "errors/AudioException.h"
#include "helpers/Utf8Text.h"

namespace Sonvia::Testing {
namespace {

using Services::AudioException;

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

TEST_F(EngineTest, AFailedEchoverseReloadStillPlaysTheSong)
{
    Start();
    host.skinReloadFails = true;
    EXPECT_NO_THROW(engine->LoadFile(Helpers::FromUtf8(WriteWav("mono.wav", 1, 2.0))));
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
    EXPECT_EQ(L"0:", updated.Values().back());
    EXPECT_EQ(L"", engine->GetSourceName(0));
    EXPECT_EQ(0, engine->GetTotalTime());
}

TEST_F(EngineTest, AMissingFileThrowsTheEngineTextAndLeavesSourceZeroAsItWas)
{
    Start();
    const std::wstring song = Helpers::FromUtf8(WriteWav("song.wav", 2, 5.0));
    engine->LoadFile(song);
    EventRecorder updated(engine->SourceUpdated);
    const std::wstring missing = Helpers::FromUtf8(home.Path("files/missing.wav"));
    try {
        engine->LoadFile(missing);
        FAIL() << "no exception";
    } catch (const AudioException& error) {
        EXPECT_EQ(std::wstring(SNV_GetLastError()), error.GetMessage());
        EXPECT_NE(std::wstring::npos, error.GetMessage().find(L"missing.wav")) << error.GetMessageUtf8();
    }
    EXPECT_EQ(song, engine->GetSourceName(0));
    EXPECT_EQ(2, engine->GetSourceChannelCount(0));
    EXPECT_EQ(0, updated.Count());
    EXPECT_FALSE(engine->IsLoading());
}

// Playlist files as their owner reads them: "list.m3u" holds one entry.
class OneEntryPlaylists : public Services::PlaylistFileReader {
public:
    bool IsPlaylistExtension(const std::wstring& extension) override { return extension == L"m3u"; }
    bool ReadFirstEntry(const std::wstring& path, std::wstring& location) override
    {
        read.push_back(path);
        if (path.find(L"empty") != std::wstring::npos)
            return false;
        location = entry;
        return true;
    }

    std::wstring entry;
    std::vector<std::wstring> read;
};

TEST_F(EngineTest, APlaylistFilePlaysItsFirstEntry)
{
    Start();
    OneEntryPlaylists playlists;
    engine->SetPlaylistFileReader(&playlists);
    EventRecorder updated(engine->SourceUpdated, KeepSource);
    playlists.entry = Helpers::FromUtf8(WriteWav("entry.wav", 1, 2.0));

    engine->LoadFile(L"/music/list.m3u");
    EXPECT_EQ((std::vector<std::wstring>{L"/music/list.m3u"}), playlists.read);
    // The table keeps the location asked for, the event names what plays.
    EXPECT_EQ(L"/music/list.m3u", engine->GetSourceName(0));
    EXPECT_EQ((std::vector<std::wstring>{L"0:" + playlists.entry}), updated.Values());
    EXPECT_EQ(1, engine->GetSourceChannelCount(0));
    EXPECT_TRUE(engine->IsPlaying());

    // A remote first entry opens as a stream; source 0 waits for its result.
    playlists.entry = L"http://127.0.0.1:1/stream.mp3";
    engine->LoadFile(L"/music/list.m3u");
    EXPECT_TRUE(engine->IsAsyncLoad());
    EXPECT_TRUE(engine->IsLoading());
    EXPECT_EQ(L"/music/list.m3u", engine->GetSourceName(0));
    EXPECT_EQ(1u, updated.Values().size());
}

TEST_F(EngineTest, APlaylistWithoutEntriesOrAnUnknownExtensionIsNotPlayedAsAPlaylist)
{
    Start();
    OneEntryPlaylists playlists;
    engine->SetPlaylistFileReader(&playlists);
    EventRecorder updated(engine->SourceUpdated);
    engine->LoadFile(L"/music/empty.m3u");
    EXPECT_EQ((std::vector<std::wstring>{L"Could not find a valid entry in the playlist."}), host.Messages());
    EXPECT_EQ(0, updated.Count());

    // Not a registered extension as written: handed to the engine as audio.
    EXPECT_THROW(engine->LoadFile(Helpers::FromUtf8(home.Path("files/LIST.M3U"))), AudioException);
    EXPECT_THROW(engine->LoadFile(Helpers::FromUtf8(home.Path("files/.m3u"))), AudioException);
    EXPECT_EQ(1u, playlists.read.size());
}

}  // namespace
}  // namespace Sonvia::Testing
