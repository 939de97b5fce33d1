// Loading the primary, secondary and commentary files through the real
// decoder, and the per-source controls.
#include "AudioFixtures.h"
#include "CallbackLog.h"
#include "PlayableGraph.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Loads generated WAV files through the C functions and checks the channel record, the last error,
// the play state and the per-source controls on a real graph. Write makes a tone file in the
// test's own folder, and Text reads a string parameter past the C functions, straight from the
// editor. Results of a load itself are checked at once; whatever arrives through queued changes or
// another thread is polled with WaitFor or awaited in a CallbackLog. The three constants here are
// parameter ids for the editor.
constexpr int kSourceFullName = 101;
constexpr int kChannelsOut = 106;
constexpr int kFileInfo = 108;

class AudioFiles : public PlayableGraph {
protected:
    void SetUp() override
    {
        REQUIRE_REAL_GRAPH();
        PlayableGraph::SetUp();
    }

    std::string Write(const std::string& name, int channels, double seconds, int rate = 44100)
    {
        const std::string path = api->folders.Root() + "/" + name;
        // EXPECT and not ASSERT, since gtest's fatal assertions only compile in functions that
        // return void. A failed write is reported, and the path is still returned.
        EXPECT_TRUE(WriteTone(path, AudioFormat::Wav, channels, rate, seconds));
        return path;
    }

    // Copies the text into a string of its own. A null text becomes an empty string, because
    // building a std::wstring from a null pointer is undefined.
    std::wstring Text(int id, int item) const
    {
        const wchar_t* text = nullptr;
        api->Editor().GetParameterString(id, text, item);
        return text != nullptr ? text : L"";
    }
};

// The record with room behind it, to see that nothing is written past it.
struct GuardedRecord {
    // Has to stay the first member: guard then follows it in memory, and a write past the record's
    // end shows up there.
    SNV_AudioFileChannels record;
    int32_t guard[4];
};

// The count is the file's own number of channels, but the entries written are at least 2 and at
// most 48. A mono file gives count 1 with entries 1 and 2; a file of 50 channels gives count 50
// with entries 1 to 48.
TEST_F(AudioFiles, PrimaryFilesTakeRoomChannelsOneUpToTheirCount)
{
    struct Case {
        int channels;
        int numbered;  // entries written
    };
    for (const Case c : {Case{1, 2}, Case{2, 2}, Case{6, 6}, Case{50, 48}}) {
        SCOPED_TRACE(c.channels);
        const std::string path = Write("file" + std::to_string(c.channels) + ".wav", c.channels, 2.0);
        GuardedRecord guarded;
        // Marks the record and the guard alike with -7, which is no room channel, so an entry the
        // load did not write can be told from one it set.
        std::fill_n(reinterpret_cast<int32_t*>(&guarded), sizeof guarded / sizeof(int32_t), -7);
        ASSERT_EQ(0, SNV_LoadPrimaryAudioFile(Wide(path).c_str(), &guarded.record)) << Narrow(SNV_GetLastError());
        EXPECT_EQ(c.channels, guarded.record.count);
        EXPECT_NEAR(2000, guarded.record.length, 1) << "milliseconds";
        // For the mono file `numbered` is 2: entries 0 and 1 must hold 1 and 2, and entries 2 to
        // 47 must still hold -7.
        for (int entry = 0; entry < 48; ++entry)
            EXPECT_EQ(entry < c.numbered ? entry + 1 : -7, guarded.record.channels[entry]) << entry;
        for (int32_t guard : guarded.guard)
            EXPECT_EQ(-7, guard);
    }
}

// A load that succeeds can still leave a text in the last error. With 16 channels and 6 sources,
// channels 7 to 16 are named as unheard, yet the load answers 0, the record counts all 16 and the
// file must play.
TEST_F(AudioFiles, ALoadSaysWhichChannelsTheRoomCannotPlay)
{
    const std::string path = Write("file16.wav", 16, 1.0);
    SNV_AudioFileChannels record{};
    ASSERT_EQ(0, SNV_LoadPrimaryAudioFile(Wide(path).c_str(), &record)) << Narrow(SNV_GetLastError());
    EXPECT_EQ(16, record.count);
    EXPECT_EQ(L"Channels 7 to 16 of " + Wide(path) + L" will not be heard: the room has 6 sources.",
              std::wstring(SNV_GetLastError()));
    EXPECT_EQ(0, SNV_Play());
    EXPECT_EQ(1, SNV_IsPlaying()) << Narrow(SNV_GetLastError());
    SNV_Stop();
}

// The room channels do not follow the file's channel count: a mono secondary file still gets 3 and
// 4, and a stereo commentary file gets only 5. The -7 placed behind the last expected entry shows
// that writing stops there.
TEST_F(AudioFiles, SecondaryAndCommentaryTakeFixedRoomChannels)
{
    SNV_AudioFileChannels secondary{};
    secondary.channels[2] = -7;
    ASSERT_EQ(0, SNV_LoadSecondaryAudioFile(Wide(Write("mono.wav", 1, 1.0)).c_str(), &secondary));
    EXPECT_EQ(1, secondary.count);
    EXPECT_NEAR(1000, secondary.length, 1);
    EXPECT_EQ(3, secondary.channels[0]);
    EXPECT_EQ(4, secondary.channels[1]);
    EXPECT_EQ(-7, secondary.channels[2]);

    SNV_AudioFileChannels commentary{};
    commentary.channels[1] = -7;
    ASSERT_EQ(0, SNV_LoadCommentaryAudioFile(Wide(Write("talk.wav", 2, 1.0)).c_str(), &commentary));
    EXPECT_EQ(2, commentary.count);
    EXPECT_EQ(5, commentary.channels[0]);
    EXPECT_EQ(-7, commentary.channels[1]);

    EXPECT_EQ(0, SNV_RemoveSecondaryAudioFile());
    EXPECT_EQ(0, SNV_RemoveCommentaryAudioFile());
    // The names are polled because they may still be there when the remove calls return. Item 1 is
    // the secondary source, item 2 the commentary.
    EXPECT_TRUE(WaitFor([&] { return Text(kSourceFullName, 1).empty() && Text(kSourceFullName, 2).empty(); }));
}

TEST_F(AudioFiles, AFileThatCannotBeLoadedLeavesTheRecordAlone)
{
    const std::string notes = api->folders.Root() + "/notes.txt";
    for (const std::string& path : {api->folders.Root() + "/missing.wav", notes}) {
        SCOPED_TRACE(path);
        // Starts from a filled record instead of zeros, so that a failed load that cleared some
        // fields would be noticed too.
        SNV_AudioFileChannels record = song;
        EXPECT_EQ(1, SNV_LoadPrimaryAudioFile(Wide(path).c_str(), &record));
        EXPECT_EQ(0, std::memcmp(&record, &song, sizeof record));
        EXPECT_NE(std::wstring::npos, std::wstring(SNV_GetLastError()).find(Wide(path))) << Narrow(SNV_GetLastError());
        SNV_AudioFileChannels other = song;
        EXPECT_EQ(1, SNV_LoadSecondaryAudioFile(Wide(path).c_str(), &other));
        EXPECT_EQ(0, std::memcmp(&other, &song, sizeof other));
    }
    // The last call of the loop was the secondary load of `notes`, so the last error is compared
    // in full for that path only.
    EXPECT_STREQ(Wide("Could not play the file, " + notes).c_str(), SNV_GetLastError());
}

// Three announcements are expected in all: the first play, then the stop and the new play made by
// the load. When the load returns, playback must already be running again.
TEST_F(AudioFiles, AnotherFormatWhilePlayingStopsReloadsAndPlaysAgain)
{
    CallbackLog& states = heard;
    ASSERT_EQ(0, SNV_SetAudioStateCallback(CallbackLog::Record, &states));
    ASSERT_EQ(0, SNV_Play());
    ASSERT_TRUE(states.WaitForCalls(1));

    SNV_AudioFileChannels record{};
    ASSERT_EQ(0, SNV_LoadPrimaryAudioFile(Wide(Write("mono.wav", 1, 5.0)).c_str(), &record));
    EXPECT_EQ(1, record.count);
    EXPECT_EQ(1, SNV_IsPlaying());
    // A stop and a play announced; a callback reads the state when it runs,
    // so the stop's may already see the play.
    ASSERT_TRUE(states.WaitForCalls(3));
    const std::vector<CallbackCall> calls = states.Calls();
    EXPECT_EQ(3u, calls.size());
    EXPECT_EQ(1.0f, calls.back().value);
    int now = 0;
    EXPECT_TRUE(WaitFor([&] { return SNV_GetCurrentPlayTime(&now) == 0 && now > 200; })) << "the new file plays";
    SNV_RemoveAudioStateCallback(CallbackLog::Record);
}

// Here the load ends the pause instead of resuming it: the player is neither paused nor playing
// afterwards. The file name and the later play show that the new file is in place.
TEST_F(AudioFiles, AnotherFormatWhilePausedIsLoadedAndWaitsToPlay)
{
    ASSERT_EQ(0, SNV_Play());
    ASSERT_EQ(0, SNV_Pause());
    ASSERT_EQ(1, SNV_IsPaused());
    SNV_AudioFileChannels record{};
    ASSERT_EQ(0, SNV_LoadPrimaryAudioFile(Wide(Write("rate.wav", 2, 5.0, 22050)).c_str(), &record));
    EXPECT_EQ(2, record.count);
    EXPECT_EQ(0, SNV_IsPaused());
    EXPECT_EQ(0, SNV_IsPlaying());
    EXPECT_EQ(L"" + Wide(api->folders.Root() + "/rate.wav"), Text(kSourceFullName, 0));
    ASSERT_EQ(0, SNV_Play());
    EXPECT_EQ(1, SNV_IsPlaying()) << "the file is loaded, not dropped";
}

// Playback has stopped by the time the call returns, but the file is loaded later. The channel
// value turning 1 for the mono file shows that the load is done, and only then is play called.
TEST_F(AudioFiles, AsynchronousLoadStopsAndLoadsOnTheUpdateThread)
{
    ASSERT_EQ(0, SNV_Play());
    EXPECT_EQ(0, SNV_LoadPrimaryAudioFileAsync(Wide(Write("mono.wav", 1, 3.0)).c_str()));
    EXPECT_EQ(0, SNV_IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return api->Value(kChannelsOut, 0) == 1.0f; }));
    ASSERT_EQ(0, SNV_Play());
    EXPECT_EQ(1, SNV_IsPlaying());
}

TEST_F(AudioFiles, SeeksMoveThePlayClockEveryTime)
{
    ASSERT_EQ(0, SNV_Play());
    int now = 0;
    ASSERT_TRUE(WaitFor([&] { return SNV_GetCurrentPlayTime(&now) == 0 && now >= 200; }));
    // Both rounds send the same 3000, so the second would have no effect if an unchanged value
    // were dropped. Starting at 200 ms or later, the clock must reach at least 3200 and then at
    // least 6200.
    for (int seek = 0; seek < 2; ++seek) {
        SCOPED_TRACE(seek);
        int before = 0;
        SNV_GetCurrentPlayTime(&before);
        EXPECT_EQ(0, SNV_Seek(3000));
        EXPECT_TRUE(WaitFor([&] { return SNV_GetCurrentPlayTime(&now) == 0 && now >= before + 3000; }));
    }
}

TEST_F(AudioFiles, PerSourceControlsReadBackWhatWasSet)
{
    // The rows below are filled by position. Loop and mute functions have the same types, so a row
    // with the two swapped would still compile.
    struct Source {
        int (*setVolume)(float);
        int (*getVolume)(float*);
        int (*setLoop)(bool);
        int (*getLoop)(bool*);
        int (*setLead)(int);
        int (*getLead)(float*);
        int (*setMute)(bool);
        int (*getMute)(bool*);
    };
    const Source sources[] = {
        {SNV_SetPrimaryVolume, SNV_GetPrimaryVolume, SNV_SetPrimaryLoop, SNV_GetPrimaryLoop, SNV_SetPrimaryLeadTime,
         SNV_GetPrimaryLeadTime, SNV_SetPrimaryMute, SNV_GetPrimaryMute},
        {SNV_SetSecondaryVolume, SNV_GetSecondaryVolume, SNV_SetSecondaryLoop, SNV_GetSecondaryLoop,
         SNV_SetSecondaryLeadTime, SNV_GetSecondaryLeadTime, SNV_SetSecondaryMute, SNV_GetSecondaryMute},
        {SNV_SetCommentaryVolume, SNV_GetCommentaryVolume, SNV_SetCommentaryLoop, SNV_GetCommentaryLoop,
         SNV_SetCommentaryLeadTime, SNV_GetCommentaryLeadTime, SNV_SetCommentaryMute, SNV_GetCommentaryMute},
    };
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const Source& source = sources[s];
        // Gains are -6, -7 and -8 and lead times 250, 251 and 252, so a getter that reads another
        // source's item finds a wrong value.
        const float gain = -6.0f - static_cast<float>(s);
        const int lead = 250 + s;
        EXPECT_EQ(0, source.setVolume(gain));
        EXPECT_EQ(0, source.setLoop(true));
        EXPECT_EQ(0, source.setLead(lead));
        EXPECT_EQ(0, source.setMute(true));
        float value = 0.0f;
        bool flag = false;
        // Comparing floats with == is fine here: these small whole numbers are held exactly.
        EXPECT_TRUE(WaitFor([&] { return source.getVolume(&value) == 0 && value == gain; }));
        EXPECT_TRUE(WaitFor([&] { return source.getLoop(&flag) == 0 && flag; }));
        EXPECT_TRUE(WaitFor([&] { return source.getLead(&value) == 0 && value == static_cast<float>(lead); }));
        EXPECT_TRUE(WaitFor([&] { return source.getMute(&flag) == 0 && flag; }));
        // Switched off again to catch a getter that would answer true whatever was set.
        EXPECT_EQ(0, source.setLoop(false));
        EXPECT_TRUE(WaitFor([&] { return source.getLoop(&flag) == 0 && !flag; }));
    }
}

// The size counts the characters of the texts plus one separator between neighbours, with no
// terminating zero. For the 29-character url that is 4 + 1 + 29 + 1 + 8 + 1 + 29 = 73.
TEST_F(AudioFiles, InformationSizeIsTheLengthOfTheJoinedTexts)
{
    int size = -7;
    const std::wstring url = L"http://radio.example/live.mp3";
    ASSERT_EQ(0, SNV_GetAudioFileInfoSize(url.c_str(), &size));
    EXPECT_EQ(static_cast<int>(4 + 1 + url.size() + 1 + 8 + 1 + url.size()), size) << "NAME, url, LOCATION, url";

    ASSERT_EQ(0, SNV_GetAudioFileInfoSize(Wide(songPath).c_str(), &size));
    const std::vector<std::wstring>* texts = nullptr;
    api->Editor().GetParameterStringVector(kFileInfo, texts, 0);
    ASSERT_NE(nullptr, texts);
    ASSERT_FALSE(texts->empty());
    // Starts at -1 because the loop adds a separator for each text, one more than there are gaps:
    // texts of 3 and 4 characters give -1 + 4 + 5 = 8.
    int joined = -1;
    for (const std::wstring& text : *texts)
        joined += static_cast<int>(text.size()) + 1;
    EXPECT_EQ(joined, size);
    EXPECT_EQ(0, SNV_GetAudioFileInfo(url.c_str(), nullptr)) << "reads nothing";
}

TEST_F(AudioFiles, TheEndOfTheSongAsksForTheNextFile)
{
    SNV_AudioFileChannels record{};
    ASSERT_EQ(0, SNV_LoadPrimaryAudioFile(Wide(Write("short.wav", 2, 1.0)).c_str(), &record));
    api->RenderToFile();
    CallbackLog& next = heard;
    // Registered before the play call, so that the end of the one-second file cannot pass unheard.
    ASSERT_EQ(0, SNV_RegisterLoadFileCallback(CallbackLog::Record, &next));
    ASSERT_EQ(0, SNV_Play());
    ASSERT_TRUE(next.WaitForCalls(1));
    EXPECT_EQ(9, next.Calls().front().id);
    SNV_RemoveLoadFileCallback(CallbackLog::Record);
}

}  // namespace
