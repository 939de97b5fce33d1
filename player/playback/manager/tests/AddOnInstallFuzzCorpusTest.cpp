// The add-on install fuzzer's seed archives, whole, cut and with bytes
// changed, through the check and the install as the fuzzer runs them: what
// the check passes installs whole, what it refuses leaves nothing (the
// target aborts otherwise).
#include "FuzzOneAddOnInstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace Sonvia::Testing {
namespace {

TEST(AddOnInstallFuzzCorpus, WhatTheCheckPassesInstallsWholeAndWhatItRefusesLeavesNothing)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonvia-addon-corpus-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    const auto seeds = AddOnInstallSeeds();
    ASSERT_EQ(5u, seeds.size());
    {
        AddOnInstallTarget target(pattern);
        const auto run = [&](const std::string& input) {
            return target.Run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        };
        EXPECT_EQ(L"", run(seeds[0].second)) << "whole";
        EXPECT_EQ(L"", run(seeds[1].second)) << "an entry it does not name";
        EXPECT_EQ(L"the song \"two.mp3\" it names is not in it", run(seeds[2].second));
        EXPECT_EQ(L"\"one.mp3\" is larger than 64 KB", run(seeds[3].second));
        EXPECT_EQ(L"its Echoverse \"Room.sns\" cannot be read: its first bytes are not those of a package",
                  run(seeds[4].second));
        std::mt19937 random(71);
        int refused = 0;
        for (const auto& [name, archive] : seeds) {
            std::vector<std::string> inputs;
            for (std::size_t cut = 0; cut < archive.size(); cut += 1 + archive.size() / 8)
                inputs.push_back(archive.substr(0, cut));
            for (int variant = 0; variant < 12; ++variant) {
                std::string copy = archive;
                for (int changes = 1 + static_cast<int>(random() % 3); changes > 0; --changes)
                    copy[random() % copy.size()] ^= static_cast<char>(1 + random() % 255);
                inputs.push_back(copy);
            }
            for (const std::string& input : inputs)
                refused += run(input).empty() ? 0 : 1;
        }
        EXPECT_LT(0, refused);
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}

}  // namespace
}  // namespace Sonvia::Testing
