// A fixed corpus of damaged packages and archives (cut, bits flipped in the
// headers at either end, sizes at their extremes) through the container, as
// the fuzzer runs them.
#include "FuzzOneContainer.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<std::string> DamagedCopies(const std::string& original)
{
    std::vector<std::string> copies;
    const std::size_t size = original.size();
    for (std::size_t cut : {std::size_t(0), std::size_t(4), std::size_t(5), std::size_t(21), std::size_t(30),
                            size / 2, size - 22, size - 1})
        copies.push_back(original.substr(0, std::min(cut, size)));
    std::mt19937 random(11);
    for (int variant = 0; variant < 40; ++variant) {
        std::string copy = original;
        // Most damage lands in the local header at the start and the directory at the end.
        const std::size_t region = variant % 3 == 0 ? size : std::min<std::size_t>(80, size);
        const std::size_t offset = variant % 3 == 2 ? size - region : 0;
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < flips; ++i)
            copy[offset + random() % region] ^= static_cast<char>(1 + random() % 255);
        copies.push_back(copy);
    }
    // Sizes, counts and offsets at their extremes: local header sizes, the
    // directory's entry count, size and offset.
    for (std::size_t at : {std::size_t(18), std::size_t(22), std::size_t(26), size - 12, size - 10, size - 8, size - 4}) {
        for (char fill : {'\x00', '\x7f', '\xff'}) {
            std::string copy = original;
            copy[at] = fill;
            copies.push_back(copy);
        }
    }
    return copies;
}

}  // namespace

TEST(ContainerFuzzCorpusTest, DamagedPackagesAndArchivesNeitherCrashNorHang)
{
    TempFolder folder;
    const std::string scratch = folder.File("scratch");
    for (const std::string& seed : Sonvia::IO::Fuzz::ContainerSeeds(scratch)) {
        const char way = seed[0];
        for (const std::string& copy : DamagedCopies(seed.substr(1))) {
            const std::string input = way + copy;
            Sonvia::IO::Fuzz::RunOneContainerInput(reinterpret_cast<const uint8_t*>(input.data()), input.size(), scratch);
        }
        Sonvia::IO::Fuzz::RunOneContainerInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), scratch);
    }
}
