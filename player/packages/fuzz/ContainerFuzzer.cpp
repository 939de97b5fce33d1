// libFuzzer entry: any bytes as a package file or as the archive inside one.
#include "FuzzOneContainer.h"
#include "FuzzScratchFile.h"

#include <dirent.h>
#include <fstream>
#include <string>

namespace {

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
        for (const std::string& seed : Sonvia::IO::Fuzz::ContainerSeeds(sonvia::fuzz::ScratchFile("container"))) {
            std::ofstream out(std::string(argument) + "/seed" + std::to_string(n++), std::ios::binary);
            out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sonvia::IO::Fuzz::RunOneContainerInput(data, size, sonvia::fuzz::ScratchFile("container"));
    return 0;
}
