// sonvia_start_probe: starts the engine as sonvia_play does (connect, build
// the graph, the Null device, one file, play) and reports the moment the
// first block has been played: wall seconds since the parent's clock reading
// on its command line, this process's CPU seconds and the shared objects
// loaded by then. Run by sonvia_bench's startup group.
//
// usage: sonvia_start_probe <folder for logs and temporary files> <song> <monotonic ns at spawn>
#include "SonviaAPI.h"

#include "TextConversions.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <link.h>
#include <mutex>
#include <string>
#include <sys/resource.h>

namespace {

struct FirstBlock {
    std::mutex mutex;
    std::condition_variable played;
    bool seen = false;
    double wall = 0.0;
    double cpu = 0.0;
    int objects = 0;
};

FirstBlock gFirst;
long long gSpawned = 0;

long long MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int CountObject(dl_phdr_info*, size_t, void* count)
{
    ++*static_cast<int*>(count);
    return 0;
}

void OnPlayTime(int, int, void*)
{
    std::lock_guard<std::mutex> lock(gFirst.mutex);
    if (gFirst.seen)
        return;
    gFirst.wall = 1e-9 * static_cast<double>(MonotonicNanoseconds() - gSpawned);
    gFirst.cpu = ProcessCpuSeconds();
    dl_iterate_phdr(&CountObject, &gFirst.objects);
    gFirst.seen = true;
    gFirst.played.notify_all();
}

std::wstring Wide(const std::string& text)
{
    return Utf8ToUtf16(text.data(), static_cast<int>(text.size()));
}

int Fail(const char* what)
{
    std::fprintf(stderr, "sonvia_start_probe: %s\n", what);
    return 1;
}

// "Null" by its fixed number, or by its name in the list where the output
// module does not know the number.
int ChooseNull()
{
    if (SNV_SetOutputDevice(-1) == 0)
        return 0;
    int size = 0;
    if (SNV_GetOutputDeviceNamesSize(&size) != 0 || size < 0)
        return 1;
    std::wstring joined(static_cast<size_t>(size) + 1, L'\0');
    SNV_GetOutputDeviceNames(joined.data());
    joined.resize(static_cast<size_t>(size));
    int index = 0;
    for (size_t start = 0;; ++index) {
        const size_t end = joined.find(L'^', start);
        if (joined.compare(start, end == std::wstring::npos ? std::wstring::npos : end - start, L"Null") == 0)
            return SNV_SetOutputDevice(index);
        if (end == std::wstring::npos)
            return 1;
        start = end + 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail("usage: sonvia_start_probe <folder> <song> <monotonic ns at spawn>");
    gSpawned = std::atoll(argv[3]);
    const std::string folder = argv[1];
    std::error_code error;
    const std::string app = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
    EnginePaths paths;
    paths.AppPath = Wide(app);
    paths.LogPath = Wide(folder);
    paths.TempPath = Wide(folder);
    if (SNV_Connect(&paths) != 0 || SNV_Initialize() != 0)
        return Fail("the engine did not start");
    int status = ChooseNull();
    SNV_AudioFileChannels channels{};
    if (status == 0)
        status = SNV_LoadPrimaryAudioFile(Wide(argv[2]).c_str(), &channels);
    if (status == 0)
        status = SNV_SetAudioTimeCallback(&OnPlayTime, nullptr);
    if (status != 0) {
        SNV_Disconnect();
        return Fail("the song could not be loaded");
    }
    SNV_Play();
    bool seen = false;
    {
        std::unique_lock<std::mutex> lock(gFirst.mutex);
        seen = gFirst.played.wait_for(lock, std::chrono::seconds(30), [] { return gFirst.seen; });
    }
    SNV_Stop();
    SNV_RemoveAudioTimeCallback(&OnPlayTime);
    SNV_Disconnect();
    if (!seen)
        return Fail("no block was played");
    std::printf("wall_s %.6f cpu_s %.6f shared_objects %d\n", gFirst.wall, gFirst.cpu, gFirst.objects);
    return 0;
}
