// sonvia_play run as a program: playing to the Null device, rendering to a
// WAV file, playing a stream served on 127.0.0.1, refusing files it cannot
// play, and stopping cleanly on Ctrl-C.
#include "ChildProcess.h"
#include "UrlFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sndfile.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Follows the link to the running test binary, so the player and its modules are looked for beside
// it whatever the current folder is. One test below changes that folder.
std::string BinFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// One absent library is enough for false, since the tests that ask need the whole set.
bool RealGraphBuilt()
{
    for (const char* library : {"libPennat.so", "libOrvane.so", "libTrundel.so", "libReverb.so", "libEQ.so",
                                "libHesper.so"}) {
        if (!fs::exists(BinFolder() + "/Modules/" + library))
            return false;
    }
    return true;
}

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper
// function it would leave only the helper, and the test would go on. The do-while makes it a
// single statement.
#define REQUIRE_REAL_GRAPH()                                         \
    do {                                                             \
        if (!RealGraphBuilt())                                       \
            GTEST_SKIP() << "needs every real module library built"; \
    } while (false)

size_t LineCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Each test gets its own folder, and the player is started with an environment that keeps its
// state, runtime and data folders inside it. Run stores what the program wrote in output and
// errors, so checks on them refer to the latest Run; a test that starts a ChildProcess itself must
// read that object's texts instead.
class Player : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sonvia-play-test-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        mRoot = pattern;
        fs::create_directories(mRoot + "/runtime");
        // A runtime folder is expected to be open to its owner only, so the permissions are set
        // whatever the umask gave.
        fs::permissions(mRoot + "/runtime", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(mRoot); }

    // Runs the player to its end (at most the seconds given).
    int Run(const std::vector<std::string>& arguments, int seconds = 60, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> environment = Environment();
        environment.insert(environment.end(), extra.begin(), extra.end());
        ChildProcess player(BinFolder() + "/sonvia_play", arguments, environment);
        const int status = player.Wait(seconds);
        // Both texts replace those of the run before, so a test must check them before it calls
        // Run again.
        output = player.output;
        errors = player.errors;
        return status;
    }

    std::vector<std::string> Environment() const
    {
        // The no_proxy entry keeps requests to the local test server from going through a proxy
        // set on the machine.
        return {"XDG_STATE_HOME=" + mRoot + "/state", "XDG_RUNTIME_DIR=" + mRoot + "/runtime",
                "XDG_DATA_HOME=" + mRoot + "/data", "no_proxy=127.0.0.1"};
    }

    std::string ReadLog(const std::string& name) const
    {
        // A log that is missing or empty gives an empty text, so the caller's search then fails
        // instead of this function.
        std::stringstream text;
        text << std::ifstream(mRoot + "/state/SONVIA/Logs/" + name).rdbuf();
        return text.str();
    }

    // A stereo tone at 44100 Hz in the format that libsndfile's format code names.
    std::string Tone(const std::string& name, int format, double seconds)
    {
        const std::string path = mRoot + "/" + name;
        // For writing, libsndfile takes the rate, channel count and format from this structure;
        // the other fields start at zero.
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(nullptr, file) << sf_strerror(nullptr);
        // EXPECT does not stop the test, so this return keeps a null handle away from the write
        // below. The path then names a file that could not be made, and the failure is already
        // recorded.
        if (file == nullptr)
            return path;
        // A frame holds one sample for each channel: 0.5 seconds is 22050 frames, and so 44100
        // floats in stereo.
        const long frames = static_cast<long>(seconds * 44100);
        std::vector<float> samples(static_cast<size_t>(frames * 2));
        // The samples are interleaved, left and right alike: frame 3 fills positions 6 and 7. The
        // peak of 0.25 stays well below full scale.
        for (long n = 0; n < frames; ++n)
            samples[static_cast<size_t>(2 * n)] = samples[static_cast<size_t>(2 * n + 1)] =
                static_cast<float>(0.25 * std::sin(n * 2.0 * M_PI * 440.0 / 44100.0));
        sf_writef_float(file, samples.data(), frames);
        // Closing completes the file, header included, so it must happen before the path is handed
        // to the player.
        sf_close(file);
        return path;
    }

    // A 16-bit WAV whose only sound is a tone on one channel (counted from 0).
    std::string ToneOnOneChannel(const std::string& name, int channels, int toneChannel, double seconds)
    {
        const std::string path = mRoot + "/" + name;
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(nullptr, file) << sf_strerror(nullptr);
        if (file == nullptr)
            return path;
        const long frames = static_cast<long>(seconds * 44100);
        // Every sample starts as silence, and the loop then writes one position in each frame.
        // With 16 channels and toneChannel 6, frame 2 goes to position 2 * 16 + 6 = 38.
        // toneChannel must be below channels, or the tone would land in the next frame and run
        // past the end.
        std::vector<float> samples(static_cast<size_t>(frames * channels), 0.0f);
        for (long n = 0; n < frames; ++n)
            samples[static_cast<size_t>(n * channels + toneChannel)] =
                static_cast<float>(0.25 * std::sin(n * 2.0 * M_PI * 440.0 / 44100.0));
        sf_writef_float(file, samples.data(), frames);
        sf_close(file);
        return path;
    }

    std::string mRoot;
    std::string output;
    std::string errors;
};

TEST_F(Player, AMissingFileIsOneLineNamingItAndStatusOne)
{
    // The spaces check that the message carries the whole path and not just a part of it.
    const std::string missing = mRoot + "/no such song.mp3";
    EXPECT_EQ(1, Run({missing}));
    EXPECT_EQ(1u, LineCount(errors)) << errors;
    EXPECT_NE(std::string::npos, errors.find(missing)) << errors;
    EXPECT_EQ("", output);
    EXPECT_EQ(1, Run({mRoot})) << "a folder is no audio file";
    EXPECT_EQ(1u, LineCount(errors)) << errors;
}

// A pipe or a device would leave the engine waiting in open() for ever.
TEST_F(Player, APipeOrADeviceIsRefusedAtOnce)
{
    const std::string fifo = mRoot + "/song.mp3";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        // The limit is 20 seconds instead of the usual 60, as a refusal has nothing to wait for.
        EXPECT_EQ(1, Run({path}, 20));
        EXPECT_EQ("sonvia_play: " + path + ": is not a regular file (a pipe, device or socket cannot be played)\n",
                  errors);
    }
}

TEST_F(Player, ABadCommandLineShowsTheUsage)
{
    // Status 2 marks a bad command line, against 1 for a file that cannot be played. The usage
    // then goes to the error stream, while help that was asked for goes to the output with status
    // 0.
    EXPECT_EQ(2, Run({}));
    EXPECT_NE(std::string::npos, errors.find("usage: sonvia_play")) << errors;
    EXPECT_EQ(0, Run({"--help"}));
    EXPECT_NE(std::string::npos, output.find("--list-devices")) << output;
}

// A damaged Ogg Vorbis file too: the library's own leak when it fails to
// open it must not add a leak report in a sanitizer build.
TEST_F(Player, AFileThatIsNotAudioIsOneLineNamingItAndStatusOne)
{
    REQUIRE_REAL_GRAPH();
    const std::string ogg = Tone("whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1.0);
    std::ifstream whole(ogg, std::ios::binary);
    // Takes the first 200 bytes of a valid Ogg Vorbis file, so the damaged copy begins correctly
    // and then breaks off.
    std::string start(200, '\0');
    whole.read(start.data(), static_cast<std::streamsize>(start.size()));
    // The two text files differ only in name: one makes no claim to be audio, the other has an
    // audio extension that its content does not bear out.
    for (const std::string name : {"notes.txt", "fake.wav", "cut.ogg"}) {
        SCOPED_TRACE(name);
        const std::string path = mRoot + "/" + name;
        std::ofstream(path, std::ios::binary) << (name == "cut.ogg" ? start : std::string("not a song\n"));
        EXPECT_EQ(1, Run({path}));
        EXPECT_EQ(1u, LineCount(errors)) << errors;
        EXPECT_EQ(0u, errors.find("sonvia_play: " + path + ": ")) << errors;
        EXPECT_EQ("", output) << "the engine's own echo stays in its log";
    }
}

TEST_F(Player, ListsTheOutputDevices)
{
    REQUIRE_REAL_GRAPH();
    EXPECT_EQ(0, Run({"--list-devices"}));
    EXPECT_NE(std::string::npos, output.find(": Null\n")) << output;
    // The tone is a playable file, so the unknown device is the only thing that can make this run
    // fail.
    EXPECT_EQ(1, Run({"--device", "No Such Card", Tone("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5)}));
    EXPECT_NE(std::string::npos, errors.find("No Such Card")) << errors;
}

struct Format {
    const char* name;
    int code;
};

// Shared by the playing and the rendering test, so a row added here is covered by both. The
// extension and the code must agree, as the code decides what is written.
const Format kFormats[] = {
    {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
};

TEST_F(Player, PlaysEachFormatToTheNullDeviceShowingThePlayTime)
{
    REQUIRE_REAL_GRAPH();
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string song = Tone(format.name, format.code, 1.0);
        EXPECT_EQ(0, Run({"--device", "Null", song})) << errors;
        EXPECT_EQ("", errors);
        // The carriage return shows that the progress line is rewritten in place. The elapsed time
        // must appear within the first second, and the total must be that of the one-second tone.
        EXPECT_NE(std::string::npos, output.find("\r0:00.")) << output;
        EXPECT_NE(std::string::npos, output.find(" / 0:01.0 ")) << output;
        // The last line has to be ended, so that a shell prompt does not land on it. The test for
        // empty comes first because back() on an empty string is undefined.
        EXPECT_EQ('\n', output.empty() ? 0 : output.back());
    }
}

TEST_F(Player, RendersEachFormatToAWavFile)
{
    REQUIRE_REAL_GRAPH();
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string song = Tone(format.name, format.code, 2.0);
        const std::string rendered = mRoot + "/rendered.wav";
        // All formats render to the same name, so without this a file left by the previous format
        // could pass for the result of this one.
        fs::remove(rendered);
        EXPECT_EQ(0, Run({"--wav", rendered, song})) << errors;
        SF_INFO info{};
        SNDFILE* file = sf_open(rendered.c_str(), SFM_READ, &info);
        ASSERT_NE(nullptr, file) << errors;
        // sf_open has already filled info, so the file can be closed before its values are
        // checked.
        sf_close(file);
        EXPECT_EQ(2, info.channels);
        EXPECT_EQ(44100, info.samplerate);
        // Two seconds are 88200 frames, and the length may lie between 86152 and 96392. The margin
        // is wider at the top, where a lossy format may add padding and the render may end on a
        // whole block.
        EXPECT_GE(info.frames, 2 * 44100 - 2048);
        EXPECT_LE(info.frames, 2 * 44100 + 4 * 2048);
    }
}

// The render replaces a file under the name; a link under it is written
// through, the link kept.
TEST_F(Player, TheRenderReplacesAFileAndWritesThroughALink)
{
    REQUIRE_REAL_GRAPH();
    const std::string song = Tone("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5);
    // Gives the length in frames, or -1 when libsndfile cannot open the file. The leftover text
    // "old" would thus fail the comparison, which asks for at least 22050 - 2048 = 20002 frames.
    const auto frames = [](const std::string& path) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file != nullptr)
            sf_close(file);
        return file != nullptr ? info.frames : sf_count_t{-1};
    };
    const std::string rendered = mRoot + "/rendered.wav";
    std::ofstream(rendered) << "old";
    EXPECT_EQ(0, Run({"--wav", rendered, song})) << errors;
    EXPECT_GE(frames(rendered), 44100 / 2 - 2048);

    const std::string target = mRoot + "/target.wav";
    std::ofstream(target) << "old";
    const std::string link = mRoot + "/link.wav";
    fs::create_symlink(target, link);
    EXPECT_EQ(0, Run({"--wav", link, song})) << errors;
    // is_symlink looks at the link itself and does not follow it. Together with the length of the
    // target, this shows that the audio went through the link and did not take its place.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_GE(frames(target), 44100 / 2 - 2048);
}

TEST_F(Player, SaysWhichChannelsOfAFileTheRoomCannotPlay)
{
    REQUIRE_REAL_GRAPH();
    // The room has six sources; the tone is on channel 7.
    const std::string song = ToneOnOneChannel("sixteen.wav", 16, 6, 1.0);
    const std::string rendered = mRoot + "/rendered.wav";
    // Status 0 is expected, as unheard channels bring a notice and not a failure. The message
    // counts from 1, and it names all ten channels beyond the sixth, although only channel 7
    // carries sound.
    EXPECT_EQ(0, Run({"--wav", rendered, song})) << errors;
    EXPECT_EQ("sonvia_play: " + song + ": channels 7 to 16 will not be heard (the room has 6 sources)\n", errors);

    // A stereo secondary file after a six-channel primary: its channels come
    // seventh and eighth.
    const std::string six = ToneOnOneChannel("six.wav", 6, 0, 1.0);
    const std::string second = Tone("second.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0);
    EXPECT_EQ(0, Run({"--wav", rendered, six, second})) << errors;
    // The numbers are the file's own: the primary fills sources 1 to 6, so both channels of the
    // secondary fall outside, and the message calls them 1 to 2. The exact comparison also shows
    // that the primary gets no line.
    EXPECT_EQ("sonvia_play: " + second + ": channels 1 to 2 will not be heard (the room has 6 sources)\n", errors);
}

TEST_F(Player, LoadsPortAudioAndFfmpegOnlyWhenAFileOrADeviceNeedsThem)
{
    REQUIRE_REAL_GRAPH();
    // The dynamic linker names every library it loads.
    const std::vector<std::string> tracing = {"LD_DEBUG=files"};
    // Captures errors by reference, so each call searches the trace of the latest Run. The linker
    // writes its trace to the error stream, which is why this test never expects errors to be
    // empty.
    auto loaded = [&](const char* library) { return errors.find(library) != std::string::npos; };

    const std::string song = Tone("song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5);
    EXPECT_EQ(0, Run({"--device", "Null", song}, 60, tracing));
    // Without this check the two that follow would also pass if there were no trace at all.
    EXPECT_TRUE(loaded("libsndfile")) << "the trace works";
    EXPECT_FALSE(loaded("libportaudio"));
    EXPECT_FALSE(loaded("libavcodec"));

    EXPECT_EQ(0, Run({"--list-devices"}, 60, tracing));
    EXPECT_TRUE(loaded("libportaudio")) << "listing the devices starts PortAudio";

    // ADTS frame headers with nothing behind them: the AAC add-on takes the
    // file for AAC and loads FFmpeg to decode it.
    std::string frames;
    // Each frame is 64 bytes long, 7 of header and 57 of zeros, so the file comes to 256 bytes.
    for (int frame = 0; frame < 4; ++frame) {
        frames += std::string("\xff\xf1\x50\x80\x08\x1f\xfc", 7);
        frames += std::string(64 - 7, '\0');
    }
    const std::string aac = mRoot + "/silence.aac";
    std::ofstream(aac, std::ios::binary) << frames;
    // The status is left unchecked on purpose: the frames hold no real sound, and only the loading
    // of the library matters here.
    Run({"--device", "Null", aac}, 60, tracing);
    EXPECT_TRUE(loaded("libavcodec"));
}

TEST_F(Player, PlaysAPrimaryAndASecondaryFile)
{
    REQUIRE_REAL_GRAPH();
    const std::string primary = Tone("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0);
    const std::string secondary = Tone("b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2.0);
    EXPECT_EQ(0, Run({"--wav", mRoot + "/both.wav", primary, secondary})) << errors;
    // The files last one and two seconds, so a total of 0:02.0 can only come from the secondary.
    EXPECT_NE(std::string::npos, output.find(" / 0:02.0 ")) << "the longer file sets the length: " << output;
}

TEST_F(Player, CtrlCStopsDisconnectsAndLeavesNoTemporaryFolder)
{
    REQUIRE_REAL_GRAPH();
    const std::string song = Tone("long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 30.0);
    // Started directly, because Run returns only when the player has ended, and the signal has to
    // arrive in the middle of a song. The 30 seconds of tone leave ample time for that.
    ChildProcess player(BinFolder() + "/sonvia_play", {"--device", "Null", song}, Environment());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Looks every 20 milliseconds until half a second has been played, and gives up after 20
    // seconds so that a stuck player cannot hang the test.
    while (player.output.find("\r0:00.5") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        player.Poll();
    }
    // Makes sure the player was really playing when the signal is sent; it also guarantees that
    // the output is not empty when back() is called below.
    ASSERT_NE(std::string::npos, player.output.find("\r0:00.5")) << player.output << player.errors;
    player.Signal(SIGINT);
    // 130 is the shell's convention for a program ended by a signal: 128 plus 2, the number of
    // SIGINT.
    EXPECT_EQ(130, player.Wait(10)) << player.errors;
    EXPECT_EQ("", player.errors);
    EXPECT_EQ('\n', player.output.back());
    // The runtime folder itself stays, as the fixture made it; only what the player put there must
    // be gone. The log in the state folder has to remain.
    EXPECT_TRUE(fs::is_empty(mRoot + "/runtime")) << "the private temporary folder is gone";
    EXPECT_TRUE(fs::exists(mRoot + "/state/SONVIA/Logs/Engine.log"));
}

TEST_F(Player, AFileNameThatIsNotUtf8IsPlayed)
{
    REQUIRE_REAL_GRAPH();
    // The byte FF never occurs in UTF-8, and E9 followed by a space is not valid there either, so
    // any conversion of the name that insists on UTF-8 would fail or change it.
    const std::string song = Tone("caf\xE9 \xFF.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0);
    const std::string rendered = mRoot + "/rendered.wav";
    EXPECT_EQ(0, Run({"--wav", rendered, song})) << errors;
    EXPECT_EQ("", errors);
    SF_INFO info{};
    SNDFILE* file = sf_open(rendered.c_str(), SFM_READ, &info);
    ASSERT_NE(nullptr, file);
    sf_close(file);
    // One second is 44100 frames, so at least 42052 must be there; a file without audio would not
    // pass.
    EXPECT_GE(info.frames, 44100 - 2048);
}

// Without HOME (a service, `env -i`) nothing goes to a shared folder, and
// the log says which folders were used.
TEST_F(Player, WithoutHomeTheLogNamesTheFoldersUsed)
{
    REQUIRE_REAL_GRAPH();
    const std::string song = Tone("a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2);
    std::vector<std::string> environment = Environment();
    // A bare name with no equals sign, unlike the other entries: this is how the test asks for
    // HOME to be absent.
    environment.push_back("HOME");
    ChildProcess player(BinFolder() + "/sonvia_play", {"--wav", mRoot + "/out.wav", song}, environment);
    EXPECT_EQ(0, player.Wait(60)) << player.errors;
    const std::string log = ReadLog("sonvia_play.log");
    // The temporary folder is matched only up to its fixed prefix, as the end of its name is not
    // known here. The state and runtime variables are still set, so both folders lie under mRoot.
    EXPECT_NE(std::string::npos, log.find("|  INFO | Logs in " + mRoot + "/state/SONVIA/Logs, temporary files in " +
                                          mRoot + "/runtime/sonvia-play-"))
        << log;
}

// A stream, served slowly enough that it buffers for a while: the status
// is on the progress line, and the song plays to its end.
TEST_F(Player, PlaysAStreamShowingItsBufferingStatus)
{
    REQUIRE_REAL_GRAPH();
    using namespace sonvia::bass::test;
    // The server lives on the test's stack and so serves both runs below; it must not go out of
    // scope before the second has ended.
    LocalHttpServer server;
    Delivery slowly;
    // 2048 bytes for each 50 milliseconds is at most about 40 kilobytes a second, slow enough for
    // the buffering status to be seen.
    slowly.chunkBytes = 2048;
    slowly.delay = std::chrono::milliseconds(50);
    server.route("/song.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg", slowly));
    EXPECT_EQ(0, Run({"--device", "Null", server.url("/song.mp3")})) << errors;
    EXPECT_EQ("", errors);
    EXPECT_NE(std::string::npos, output.find("Buffering: ")) << output;
    EXPECT_NE(std::string::npos, output.find(" / 0:04.")) << output;

    // No route is registered for this path, so the server is there but the song is not. The
    // message must name the full address.
    const std::string missing = server.url("/missing.mp3");
    EXPECT_EQ(1, Run({"-d", "Null", missing}));
    EXPECT_EQ("sonvia_play: Could not open the remote stream, " + missing + "\n", errors);
}

// A web scheme decides, as everywhere in the program: "http:" without a host
// is a stream that cannot be had, never a file below this folder, even when
// one is there; "xhttp://" is no web scheme, so it is a file's name.
TEST_F(Player, AWebSchemeWithoutAHostIsAStreamAndNoFile)
{
    REQUIRE_REAL_GRAPH();
    // These folders make "http:/etc/song.wav" the relative name of a real, playable file. If the
    // player took the argument for a file, it would succeed with status 0 and the test would
    // notice.
    fs::create_directories(mRoot + "/http:/etc");
    fs::create_directories(mRoot + "/HTTP:/etc");
    Tone("http:/etc/song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2);
    Tone("HTTP:/etc/song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2);
    const fs::path before = fs::current_path();
    // The relative names are resolved against the current folder, which a child process inherits.
    // The player itself is still found, as BinFolder does not depend on that folder.
    fs::current_path(mRoot);
    // The second row expects the scheme in lower case in the message although it was typed in
    // capitals. The third has to fail as a file name, with the system's own error text and no
    // attempt at a stream.
    const struct Case {
        std::string argument;
        int status;
        std::string errors;
    } cases[] = {
        {"http:/etc/song.wav", 1, "sonvia_play: Could not open the remote stream, http:/etc/song.wav\n"},
        {"HTTP:/etc/song.wav", 1, "sonvia_play: Could not open the remote stream, http:/etc/song.wav\n"},
        {"xhttp://127.0.0.1/song.mp3", 1, "sonvia_play: xhttp://127.0.0.1/song.mp3: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(c.status, Run({"-d", "Null", c.argument}, 60));
        EXPECT_EQ(c.errors, errors);
    }
    // Goes back before TearDown deletes mRoot, so the process is not left in a removed folder. The
    // loop uses only EXPECT, so a failed row does not skip this line.
    fs::current_path(before);
}

}  // namespace
