// libFuzzer entry: any bytes as a package file or as the archive inside one.
#include "FuzzOneContainer.h"

#include <dirent.h>
#include <fstream>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A plain array: it is still there when the exit handler runs, after the
// program's static objects have gone.
char gScratch[] = "/tmp/sonvia-container-fuzz-XXXXXX";

const char* ScratchFile()
{
    static const bool made = [] {
        const int descriptor = mkstemp(gScratch);
        if (descriptor < 0)
            std::abort();
        close(descriptor);
        std::atexit([] { unlink(gScratch); });
        return true;
    }();
    (void)made;
    return gScratch;
}

bool IsEmptyFolder(const char* path)
{
    DIR* folder = opendir(path);
    if (folder == nullptr)
        return false;
    int entries = 0;
    while (readdir(folder) != nullptr)
        ++entries;
    closedir(folder);
    return entries <= 2;
}

}  // namespace

// Random bytes seldom make a zip archive: an empty corpus folder is given the
// seeds first, so mutations start from real packages.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const char* argument = (*argv)[i];
        if (argument[0] == '-' || !IsEmptyFolder(argument))
            continue;
        int n = 0;
        for (const std::string& seed : Sonvia::IO::Fuzz::ContainerSeeds(ScratchFile())) {
            std::ofstream out(std::string(argument) + "/seed" + std::to_string(n++), std::ios::binary);
            out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sonvia::IO::Fuzz::RunOneContainerInput(data, size, ScratchFile());
    return 0;
}
