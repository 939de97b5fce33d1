// The package load fuzzer's seed archives, whole, cut and with bits flipped,
// through the Echoverse manager's load passes as the fuzzer runs them: nothing
// crashes or hangs, and nothing is written outside the visual folder.
#include "FuzzOneSkinLoad.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

TEST(PackageLoadFuzzCorpusTest, DamagedArchivesNeitherCrashNorHangNorWriteOutside)
{
    TempFolder folder;
    const auto seeds = Sonvia::IO::Fuzz::SkinLoadSeeds();
    ASSERT_EQ(4u, seeds.size());
    {
        Sonvia::IO::Fuzz::SkinLoadTarget target(folder.Path());
        // The whole package reaches its handlers.
        const std::string& whole = seeds.front().second;
        target.Run(reinterpret_cast<const uint8_t*>(whole.data()), whole.size());
        EXPECT_EQ(std::string(500, 'p'), ReadWholeFile(folder.File("data/visual/a/pic.png")));
        std::mt19937 random(29);
        for (const auto& [name, archive] : seeds) {
            std::vector<std::string> inputs = {archive};
            for (std::size_t cut = 0; cut < archive.size(); cut += 1 + archive.size() / 12)
                inputs.push_back(archive.substr(0, cut));
            for (int variant = 0; variant < 30; ++variant) {
                std::string copy = archive;
                for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                    copy[random() % copy.size()] ^= static_cast<char>(1 + random() % 255);
                inputs.push_back(copy);
            }
            for (const std::string& input : inputs)
                target.Run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
    // Only the visual folder was written.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
        const std::string path = entry.path().string();
        EXPECT_EQ(0u, path.rfind(folder.Path() + "/data", 0)) << path;
        if (entry.is_regular_file()) {
            EXPECT_EQ(0u, path.rfind(folder.Path() + "/data/visual/", 0)) << path;
        }
    }
}
