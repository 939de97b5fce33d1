// The fuzzer's seeds, and damaged forms of them, through the importer against
// the recording library: no crash, no song the database would refuse.
#include "FuzzOnePlist.h"
#include "PlistSeeds.h"

#include <gtest/gtest.h>

#include <random>

namespace Sonvia::Testing
{
namespace
{

int Feed(const std::string& bytes)
{
    return FuzzOnePlist(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(ITunesPlistFuzzInputTest, TheSeedsImportTheirTracks)
{
    const FuzzSeeds seeds = PlistSeeds();
    ASSERT_EQ(4u, seeds.size());
    // One file track, one web location, one folder location; the protected track and the video are left out.
    EXPECT_EQ(3, Feed(seeds[0].second));
    EXPECT_EQ(1, Feed(seeds[1].second));
    EXPECT_EQ(1, Feed(seeds[2].second));
    EXPECT_EQ(0, Feed(seeds[3].second));
}

TEST(ITunesPlistFuzzInputTest, TruncatedAndScrambledSeedsAreReadSafely)
{
    std::mt19937 random(26);
    for (const auto& [name, seed] : PlistSeeds())
    {
        for (size_t length = 0; length < seed.size(); length += 13)
            Feed(seed.substr(0, length));
        for (int round = 0; round < 200; ++round)
        {
            std::string bytes = seed;
            for (int flip = 0; flip < 4; ++flip)
                bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
            Feed(bytes);
        }
    }
}

} // namespace
} // namespace Sonvia::Testing
