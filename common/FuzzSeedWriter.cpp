/*
 * Writes the seeds in order and stops at the first that fails, leaving those already written in
 * place; the folder has to exist.
 */
#include "FuzzSeedWriter.h"

#include <cstdio>
#include <fstream>

int WriteFuzzSeeds(int argc, char** argv, const FuzzSeeds& seeds)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argc > 0 ? argv[0] : "seeds");
        return 2;
    }
    for (const auto& [name, bytes] : seeds) {
        const std::string path = std::string(argv[1]) + "/" + name;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Also catches a failed open, since writing to an unopened stream sets its error state.
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%zu seeds written\n", seeds.size());
    return 0;
}
