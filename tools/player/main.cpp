// sonvia_play: plays audio files through the Sonvia engine's compiled-in graph
// on an output device, or renders them to a WAV file, showing the play time.
#include "EngineConnection.h"
#include "OutputDeviceChoice.h"
#include "PlayProgress.h"
#include "PlayerFolders.h"
#include "PlayerOptions.h"
#include "QuietEngineConsole.h"
#include "SongArgument.h"

#include "SonviaAPI.h"

#include "ILogManager.h"
#include "IParameterEditor.h"
#include "KovaErrors.h"
#include "TextConversions.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Moved into place where it can be: copying a long render costs the kernel
// about as much again as writing it. A link under the name is written
// through, as a copy does; another file system gets a copy.
void DeliverRender(const std::string& rendered, const std::string& destination, std::error_code& error)
{
    error.clear();
    std::error_code ignored;
    const fs::file_status status = fs::symlink_status(destination, ignored);
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular) {
        fs::rename(rendered, destination, error);
        if (!error)
            return;
    }
    error.clear();
    fs::copy_file(rendered, destination, fs::copy_options::overwrite_existing, error);
}

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// The output module's parameter: 2 renders to <Temp>/output.wav as fast as
// the graph allows.
constexpr int kSaveOutputMode = 600;
constexpr float kRenderToFile = 2.0f;
// The output module's "OutputDevice" -1 is its Null device.
constexpr const char* kNullDeviceName = "Null";
constexpr int kNullDevice = -1;
// The room module's number of sources.
constexpr int kRoomSources = 206;

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int)
{
    gInterrupted = 1;
}

void CatchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "sonvia_play: %s\n", message.c_str());
    return kExitFailure;
}

std::wstring Wide(const std::string& text)
{
    return Utf8ToUtf16(text.data(), static_cast<int>(text.size()));
}

int ListDevices(std::FILE* display)
{
    const std::vector<std::string> names = OutputDeviceNames();
    for (size_t i = 0; i < names.size(); ++i)
        std::fprintf(display, "%zu: %s\n", i, names[i].c_str());
    return 0;
}

// The room renders one source per channel, the files' channels one after
// the other; -1 when the engine does not say how many sources it has.
int RoomSources()
{
    float sources = 0.0f;
    if (SNV_GetEngineInstance()->GetParameterEditor()->GetParameterValue(kRoomSources, sources, 0) != 0)
        return -1;
    return static_cast<int>(sources);
}

// The songs as the engine is given them; the first failure ends the run.
int PrepareSongs(const std::vector<std::string>& files, std::vector<SongArgument>& songs)
{
    songs.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::string why;
        if (!songs[i].Prepare(files[i], why))
            return Fail(files[i] + ": " + why);
    }
    return 0;
}

// The sources whose streams are connecting, by index.
int LoadSongs(const std::vector<std::string>& files, const std::vector<SongArgument>& songs, std::vector<int>& streams)
{
    int firstChannel = 0;
    for (size_t i = 0; i < songs.size(); ++i) {
        const std::wstring& name = songs[i].EngineName();
        SNV_AudioFileChannels channels{};
        const int status = i == 0 ? SNV_LoadPrimaryAudioFile(name.c_str(), &channels)
                                  : SNV_LoadSecondaryAudioFile(name.c_str(), &channels);
        if (status != 0)
            return Fail(files[i] + ": not a playable audio file (" + LastEngineError() + ")");
        if (songs[i].IsStream()) {
            // Its channels are known once it has connected.
            streams.push_back(static_cast<int>(i));
            continue;
        }
        const int sources = RoomSources();
        if (sources >= 0 && firstChannel + channels.count > sources) {
            // The song plays on; the listener learns what is missing.
            const int from = std::max(sources - firstChannel, 0) + 1;
            const std::string which = from == channels.count
                                          ? "channel " + std::to_string(from)
                                          : "channels " + std::to_string(from) + " to " + std::to_string(channels.count);
            std::fprintf(stderr, "sonvia_play: %s: %s will not be heard (the room has %d sources)\n",
                         files[i].c_str(), which.c_str(), sources);
        }
        firstChannel += channels.count;
    }
    return 0;
}

void LogFolders(const PlayerFolders& folders)
{
    IAudioEngine* audioEngine = SNV_GetEngineInstance();
    if (audioEngine == nullptr || audioEngine->GetLogManager() == nullptr)
        return;
    if (ILogger* log = audioEngine->GetLogManager()->CreateLogger(L"sonvia_play", 3))
        log->Info(Wide(SongArgument::ValidUtf8(folders.Description())));
}

int Play(const PlayerOptions& options)
{
    // Files are looked at before anything starts: one that cannot be played
    // is one line, at once.
    for (const std::string& file : options.files) {
        const std::string why = SongArgument::CannotPlay(file);
        if (!why.empty())
            return Fail(file + ": " + why);
    }

    QuietEngineConsole console;
    // Declared before the engine so it outlives the engine's callback thread.
    PlayProgress progress(console.Display());
    PlayerFolders folders;
    std::vector<SongArgument> songs;
    if (const int failed = PrepareSongs(options.files, songs); failed != 0)
        return failed;
    EngineConnection engine(folders.Paths());
    if (!engine.Failure().empty())
        return Fail(engine.Failure());
    LogFolders(folders);

    if (options.listDevices)
        return ListDevices(console.Display());

    if (!options.device.empty()) {
        // "Null" needs no list of the devices (whose listing starts PortAudio).
        const bool null = options.device == kNullDeviceName;
        const int device = null ? kNullDevice : FindOutputDevice(OutputDeviceNames(), options.device);
        if (!null && device < 0)
            return Fail("no output device \"" + options.device + "\" (see --list-devices)");
        if (SNV_SetOutputDevice(device) != 0)
            return Fail("the output device \"" + options.device + "\" cannot be used: " + LastEngineError());
    }
    if (!options.wavOutput.empty())
        SNV_GetEngineInstance()->GetParameterEditor()->SetParameterValueAndWait(kSaveOutputMode, kRenderToFile, 0, false);

    CatchInterrupts();
    progress.Open();
    std::vector<int> streams;
    if (const int failed = LoadSongs(options.files, songs, streams); failed != 0) {
        progress.Close();
        return failed;
    }
    const auto interrupted = [] { return gInterrupted != 0; };
    switch (progress.WaitForStreams(streams, interrupted)) {
    case PlayProgress::Outcome::Interrupted:
        progress.Close();
        return kExitInterrupted;
    case PlayProgress::Outcome::Failed:
        progress.Close();
        return Fail(LastEngineError());
    case PlayProgress::Outcome::Ended:
        break;
    }
    SNV_Play();
    // A stream that runs short at once pauses the transport while it buffers.
    if (SNV_IsPlaying() == 0 && SNV_IsPaused() == 0) {
        progress.Close();
        return Fail("playback did not start: " + LastEngineError());
    }
    const PlayProgress::Outcome outcome = progress.Wait(interrupted);
    SNV_Stop();
    progress.Close();
    engine.Disconnect();

    switch (outcome) {
    case PlayProgress::Outcome::Interrupted:
        return kExitInterrupted;
    case PlayProgress::Outcome::Failed:
        return Fail("playback stopped: " + LastEngineError());
    case PlayProgress::Outcome::Ended:
        break;
    }
    if (!options.wavOutput.empty()) {
        std::error_code error;
        DeliverRender(folders.Temp() + "/output.wav", options.wavOutput, error);
        if (error)
            return Fail(options.wavOutput + ": cannot write the rendered file: " + error.message());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Nothing the player makes is writable by others.
    umask(022);
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "sonvia_play: %s\n%s", error.c_str(), PlayerUsage());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(PlayerUsage(), stdout);
        return 0;
    }
    try {
        return Play(options);
    } catch (kova::error::IKovaException& failure) {
        const std::wstring& message = failure.GetMessage();
        return Fail("engine error: " + Utf16ToUtf8(message.data(), static_cast<int>(message.size())));
    } catch (const std::exception& failure) {
        return Fail(failure.what());
    }
}
