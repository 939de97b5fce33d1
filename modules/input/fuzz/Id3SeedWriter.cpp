// Writes the tag fuzzer's seed inputs into the folder given, one file each.
#include "Id3SeedCorpus.h"
#include "TestMedia.h"

#include <cstdio>
#include <exception>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const sonvia::input::test::ScratchFolder scratch;
        const std::vector<std::string> seeds = sonvia::input::test::Id3SeedCorpus(scratch);
        for (size_t i = 0; i < seeds.size(); ++i) {
            const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i);
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
            if (!file) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
        std::printf("%zu seeds written\n", seeds.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
