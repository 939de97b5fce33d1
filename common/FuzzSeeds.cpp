/*
 * Stores one test input under the folder named by the environment, replacing an earlier file of
 * the same name.
 */
#include "FuzzSeeds.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

void KeepFuzzSeed(const std::string& fuzzer, const std::string& name, const std::string& bytes)
{
    const char* folder = std::getenv("SONVIA_FUZZ_SEEDS");
    if (folder == nullptr || folder[0] == '\0')
        return;
    const std::filesystem::path corpus = std::filesystem::path(folder) / fuzzer;
    // An ofstream creates no folders, so the fuzzer's own must exist before the open.
    std::filesystem::create_directories(corpus);
    std::ofstream(corpus / name, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                            static_cast<std::streamsize>(bytes.size()));
}
