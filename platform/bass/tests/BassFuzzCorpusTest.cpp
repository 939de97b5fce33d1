// A fixed corpus of damaged files (cut, bits flipped, parts overwritten or
// repeated) made from every fixture, run through the open and decode path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "BassTestBase.h"
#include "FuzzOneInput.h"
#include "TestFixtures.h"

namespace sonvia::bass::test {
namespace {

// Makes damaged copies of each fixture and hands them one by one to fuzz::runOneInput, whose
// answer is empty when nothing broke. Mutator keeps its whole state in one 32-bit number, so a
// seed fixes every draw and a failing copy can be made again. Draws come in sequence from one
// generator: adding, dropping or reordering one changes all the later damage for that fixture.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : mState(seed) {}
    uint32_t next(uint32_t bound)
    {
        // Scales the upper 24 bits to 0 up to bound - 1; the low bits of such a generator repeat
        // too soon to be of use. With seed 1 and bound 32, the state becomes 1015568748, its upper
        // bits 3967065, and the result 7.
        mState = mState * 1664525u + 1013904223u;
        return static_cast<uint32_t>((static_cast<uint64_t>(mState >> 8) * bound) >> 24);
    }

private:
    uint32_t mState;
};

// For a file over 1000 bytes, copies 0-7 are cuts, 8-31 flips, 32-33 fills and 34-35 repeats. The
// original must not be empty, since the flips index into it.
std::vector<std::vector<unsigned char>> damagedCopies(const std::vector<unsigned char>& original, uint32_t seed)
{
    std::vector<std::vector<unsigned char>> copies;
    const size_t size = original.size();
    for (size_t cut : {size_t(1), size_t(4), size_t(12), size_t(44), size_t(100), size_t(1000), size / 3, size - 1}) {
        if (cut < size)
            copies.emplace_back(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    Mutator random(seed);
    for (int variant = 0; variant < 24; ++variant) {
        std::vector<unsigned char> copy = original;
        // Half of the damage lands in the first 4 KiB, where headers and indexes live.
        const uint32_t region = variant % 2 == 0 ? std::min<uint32_t>(4096, static_cast<uint32_t>(size))
                                                 : static_cast<uint32_t>(size);
        const uint32_t flips = 1 + random.next(32);
        // The mask is 1 to 255, never 0, so each flip changes its byte. It is drawn before the
        // index, as the right side of an assignment is evaluated first.
        for (uint32_t i = 0; i < flips; ++i)
            copy[random.next(region)] ^= static_cast<unsigned char>(1 + random.next(255));
        copies.push_back(std::move(copy));
    }
    for (unsigned char fill : {0x00, 0xff}) {
        std::vector<unsigned char> copy = original;
        const size_t start = random.next(static_cast<uint32_t>(std::min<size_t>(size, 2048)));
        std::fill(copy.begin() + static_cast<std::ptrdiff_t>(start),
                  copy.begin() + static_cast<std::ptrdiff_t>(std::min(size, start + 64)), fill);
        copies.push_back(std::move(copy));
    }
    for (int variant = 0; variant < 2; ++variant) {
        std::vector<unsigned char> copy = original;
        const size_t from = random.next(static_cast<uint32_t>(size / 2));
        const size_t length = 1 + random.next(4096);
        const size_t at = random.next(static_cast<uint32_t>(size));
        // Copied out first, because a vector cannot insert a range of its own elements. Inserting
        // shifts everything after it, so offsets stored in the file no longer fit.
        const std::vector<unsigned char> piece(copy.begin() + static_cast<std::ptrdiff_t>(from),
                                               copy.begin() + static_cast<std::ptrdiff_t>(std::min(size, from + length)));
        copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
        copies.push_back(std::move(copy));
    }
    return copies;
}

class BassFuzzCorpusTest : public BassTestBase {};

TEST_F(BassFuzzCorpusTest, DamagedFilesNeverBreakTheStream)
{
    fuzz::prepare(flacAddonPath(), aacAddonPath());
    uint32_t seed = 1;
    for (const Fixture& f : fixtures()) {
        // Each fixture has its own seed by its place in the list, so a fixture added in the middle
        // changes the damage of those after it.
        const std::vector<std::vector<unsigned char>> copies = damagedCopies(readBytes(f.path), seed++);
        for (size_t i = 0; i < copies.size(); ++i) {
            const std::string broken = fuzz::runOneInput(copies[i].data(), copies[i].size());
            EXPECT_TRUE(broken.empty()) << f.name << " copy " << i << ": " << broken;
        }
    }
}

} // namespace
} // namespace sonvia::bass::test
