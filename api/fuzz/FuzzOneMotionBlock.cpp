/*
 * Turns fuzz bytes into one motion block, loads it through the flat API and checks the status, the
 * module's answer and, for the listener's blocks, the samples read back. PrepareEngine must have
 * succeeded first, as it registers the callbacks and fills gSong. The callbacks run on the
 * engine's thread and report through gAnswers, whose mutex guards the counts and the end flag,
 * while the fuzzing thread waits with a time limit. The connection outlives a run, so a block
 * meets the state that earlier ones left.
 */
#include "FuzzOneMotionBlock.h"

#include "SonviaAPI.h"

#include "IParameterEditor.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace sonvia::api::fuzz {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxSamples = 1 << 20;
constexpr int kRotationData = 307;
constexpr int kTranslationData = 213;
constexpr int kSizeItem = 2;
constexpr int kSaveOutputMode = 600;
constexpr float kRenderToFile = 2.0f;
constexpr auto kLongestWait = std::chrono::seconds(10);

// Size answers that the modules publish, counted per module: one that
// arrives was queued behind every change made before its request.
struct Answers {
    std::mutex mutex;
    std::condition_variable arrived;
    long rotation = 0;
    long translation = 0;
    bool ended = false;
};

Answers gAnswers;
// Filled by the primary load and passed on with source blocks. The stereo song sets entries 0 and
// 1 to channels 1 and 2; the others stay 0 from this initialiser.
SNV_AudioFileChannels gSong{};
std::wstring gSongPath;

void OnAnswer(int id, int index, void*)
{
    if (index != kSizeItem)
        return;
    {
        std::lock_guard<std::mutex> lock(gAnswers.mutex);
        ++(id == kRotationData ? gAnswers.rotation : gAnswers.translation);
    }
    gAnswers.arrived.notify_all();
}

void OnSongEnd(int, int, void*)
{
    {
        std::lock_guard<std::mutex> lock(gAnswers.mutex);
        gAnswers.ended = true;
    }
    gAnswers.arrived.notify_all();
}

// A quarter second of a quiet stereo tone, 16-bit at 44100 Hz.
void WriteSong(const std::string& path)
{
    const uint32_t frames = 11025;
    const uint32_t dataBytes = frames * 4;
    std::string wav = "RIFF";
    const auto put32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's head make 36, plus 44100 of samples.
    put32(36 + dataBytes);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    wav += "data";
    put32(dataBytes);
    for (uint32_t n = 0; n < frames; ++n) {
        // A ramp from -2000 to 1960 that repeats every 100 frames, so 441 Hz.
        const int16_t sample = static_cast<int16_t>((n % 100) * 40 - 2000);
        put16(static_cast<uint16_t>(sample));
        put16(static_cast<uint16_t>(sample));
    }
    std::ofstream(path, std::ios::binary).write(wav.data(), static_cast<std::streamsize>(wav.size()));
}

// Waits until the module's answer to a size request made now has come.
bool WaitForAnswer(int id)
{
    std::unique_lock<std::mutex> lock(gAnswers.mutex);
    long& count = id == kRotationData ? gAnswers.rotation : gAnswers.translation;
    // Noted before the request goes out: an answer that comes before the wait begins has already
    // changed the count, and the wait ends at once. The request itself runs unlocked because
    // OnAnswer needs the mutex.
    const long before = count;
    lock.unlock();
    int size = 0;
    if (id == kRotationData)
        SNV_GetListenerRotationDataSize(&size);
    else
        SNV_GetListenerTranslationDataSize(&size);
    lock.lock();
    return gAnswers.arrived.wait_for(lock, kLongestWait, [&] { return count != before; });
}

std::string PlayWithMotion()
{
    // A play after a stop takes the song again.
    if (SNV_LoadPrimaryAudioFile(gSongPath.c_str(), &gSong) != 0)
        return "the song could not be loaded again";
    {
        // Cleared after the load and before the play, so that an end left from an earlier run
        // cannot pass for this one's.
        std::lock_guard<std::mutex> lock(gAnswers.mutex);
        gAnswers.ended = false;
    }
    SNV_SetPlayMotion(-1, true);
    if (SNV_Play() != 0)
        return "the graph did not play";
    std::unique_lock<std::mutex> lock(gAnswers.mutex);
    const bool ended = gAnswers.arrived.wait_for(lock, kLongestWait, [] { return gAnswers.ended; });
    // OnSongEnd takes this mutex too, so it must not be held while the engine stops.
    lock.unlock();
    SNV_Stop();
    SNV_SetPlayMotion(-1, false);
    return ended ? std::string() : std::string("the song did not end");
}

// Compares bytes, not values: a NaN matches its own copy, and -0 differs from +0.
bool SameBits(const float* a, const float* b, int count)
{
    return std::memcmp(a, b, static_cast<size_t>(count) * sizeof(float)) == 0;
}

}  // namespace

namespace {

bool gConnected = false;

// The private folder, made once for the process and removed at its exit.
const std::string& Root()
{
    static const std::string root = [] {
        const char* shared = std::getenv("TMPDIR");
        std::string folder = std::string(shared != nullptr && shared[0] == '/' ? shared : "/tmp") +
                             "/sonvia-motion-fuzz-XXXXXX";
        // Fills in the X's in place. On failure the empty string is kept for the whole process, so
        // later PrepareEngine calls fail as well.
        if (mkdtemp(folder.data()) == nullptr)
            return std::string();
        fs::create_directories(folder + "/Logs");
        fs::create_directories(folder + "/Temp");
        WriteSong(folder + "/song.wav");
        return folder;
    }();
    return root;
}

}  // namespace

bool PrepareEngine()
{
    if (gConnected)
        return true;
    const std::string& root = Root();
    if (root.empty())
        return false;
    const std::string app = fs::read_symlink("/proc/self/exe").parent_path().string();
    const auto wide = [](const std::string& text) { return std::wstring(text.begin(), text.end()); };
    EnginePaths paths;
    paths.AppPath = wide(app);
    paths.LogPath = wide(root + "/Logs");
    paths.TempPath = wide(root + "/Temp");
    if (SNV_Connect(&paths) != 0)
        return false;
    // Set right after connecting, because FinishEngine does nothing without it and the failure
    // paths below rely on it to disconnect.
    gConnected = true;
    // Registered once the modules and the libraries they use are up, so
    // that it runs at exit before their own objects go (again for each
    // connection: a later one loads them again).
    std::atexit([] {
        // Root's string was built before this handler was registered, so it is still alive here.
        // When several handlers run, the later ones find nothing connected and the folder gone.
        FinishEngine();
        std::error_code ignored;
        fs::remove_all(Root(), ignored);
    });
    if (SNV_Initialize() != 0) {
        FinishEngine();
        return false;
    }
    // Refusals are expected by the thousand: the log keeps them, the console stays quiet.
    SNV_SetLogLevel(7);
    IParameterEditor* editor = SNV_GetEngineInstance()->GetParameterEditor();
    editor->RegisterParameterCallback(kRotationData, OnAnswer, nullptr);
    editor->RegisterParameterCallback(kTranslationData, OnAnswer, nullptr);
    SNV_RegisterLoadFileCallback(OnSongEnd, nullptr);
    editor->SetParameterValueAndWait(kSaveOutputMode, kRenderToFile, 0, false);
    gSongPath = wide(root + "/song.wav");
    if (SNV_LoadPrimaryAudioFile(gSongPath.c_str(), &gSong) != 0) {
        FinishEngine();
        return false;
    }
    return true;
}

void FinishEngine()
{
    if (!gConnected)
        return;
    gConnected = false;
    SNV_Disconnect();
}

std::string RunOneMotionBlock(const uint8_t* data, size_t size)
{
    if (size < 6)
        return {};
    const int kind = data[0] % 3;
    const bool play = (data[0] & 0x80) != 0;
    // Gives -1 to 48, one step beyond the valid 0 to 47 on either side, so that refusals are tried
    // too.
    const int source = data[1] % 50 - 1;
    int32_t requested = 0;
    std::memcpy(&requested, data + 2, sizeof requested);
    // Only large counts are folded: 1048577 becomes 0 and 1048578 becomes 1. Zero and negative
    // counts pass unchanged to reach the loader's refusal.
    const int count = requested > kMaxSamples ? requested % (kMaxSamples + 1) : requested;

    std::vector<float> first(static_cast<size_t>(count > 0 ? count : 0));
    std::vector<float> second(first.size());
    const size_t floats = (size - 6) / sizeof(float);
    for (size_t n = 0; n < first.size() && floats > 0; ++n) {
        // Copied bytewise since offset 6 need not be aligned for a float. The second array runs
        // one sample ahead: from a, b, c the first gets a, b, c, a and the second b, c, a, b. With
        // fewer than 4 sample bytes both stay zero.
        std::memcpy(&first[n], data + 6 + (n % floats) * sizeof(float), sizeof(float));
        std::memcpy(&second[n], data + 6 + ((n + 1) % floats) * sizeof(float), sizeof(float));
    }

    int status = 0;
    switch (kind) {
    case 0:
        status = SNV_LoadListenerRotationData(first.data(), count);
        break;
    case 1:
        status = SNV_LoadListenerTranslationData(first.data(), second.data(), count);
        break;
    default:
        status = SNV_LoadSourceTranslationData(&gSong, source, first.data(), second.data(), count);
        break;
    }
    const bool refused = count <= 0 || (kind == 2 && (source < 0 || source > 47));
    if (status != (refused ? 1 : 0))
        return "a load answered " + std::to_string(status);
    const int id = kind == 0 ? kRotationData : kTranslationData;
    // Asked after a refusal as well, to see that the module still responds. A source block waits
    // on the translation count.
    if (!WaitForAnswer(id))
        return "the module did not answer after the load";

    if (!refused && kind != 2) {
        const float* x = nullptr;
        const float* y = nullptr;
        int back = 0;
        if (kind == 0 ? SNV_GetListenerRotationData2(&x, &back) != 0
                      : SNV_GetListenerTranslationData2(&x, &y, &back) != 0)
            return "the block could not be read back";
        // The count and the null pointer are tested first, so the comparison stays within both
        // arrays.
        if (back != count || x == nullptr || !SameBits(x, first.data(), count) ||
            (kind == 1 && (y == nullptr || !SameBits(y, second.data(), count))))
            return "the block read back differs from the one loaded";
    }
    return play ? PlayWithMotion() : std::string();
}

}  // namespace sonvia::api::fuzz
