// A fixed corpus of damaged tags (cut, bits flipped, sizes and flags
// overwritten, parts filled or repeated) through the tag reader, as the
// fuzzer runs them, from the seeds the fuzzer starts with.
#include "FuzzOneTag.h"
#include "Id3SeedCorpus.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace sonvia::input::test;

// A linear congruential generator written out here, so that a seed gives the same damage with any
// standard library; the distributions of <random> may differ between them.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : mState(seed) {}
    uint32_t Next(uint32_t bound)
    {
        mState = mState * 1664525u + 1013904223u;
        // Scales the upper 24 bits of the state to [0, bound), because the low bits of such a
        // generator repeat after short periods. With a bound of 8, the value 0x800000 gives
        // 0x4000000 >> 24 = 4. The product needs 64 bits.
        return static_cast<uint32_t>((static_cast<uint64_t>(mState >> 8) * bound) >> 24);
    }

private:
    uint32_t mState;
};

// The original must not be empty, as the flips below write to at least one of its bytes. One of 22
// bytes or more gives 48 copies: 8 cut, 24 flipped, 15 overwritten and 1 with a part repeated.
std::vector<std::string> DamagedCopies(const std::string& original, uint32_t seed)
{
    std::vector<std::string> copies;
    const size_t size = original.size();
    // The cuts fall inside and right after the ten-byte tag header, inside the first frame header
    // (bytes 10 to 19 in versions 2.3 and 2.4), and one byte into that frame's content. Cuts that
    // would not shorten a small original are skipped.
    for (size_t cut : {size_t(0), size_t(3), size_t(9), size_t(10), size_t(15), size_t(21), size / 2, size - 1})
        if (cut < size)
            copies.push_back(original.substr(0, cut));
    Mutator random(seed);
    for (int variant = 0; variant < 24; ++variant) {
        std::string copy = original;
        // Most damage lands in the headers at either end, where the sizes and flags are.
        const uint32_t whole = static_cast<uint32_t>(size);
        // The variants take turns: anywhere, in the first 64 bytes, in the last 64. In a 500-byte
        // original the last region starts at offset 436.
        const uint32_t region = variant % 3 == 0 ? whole : std::min<uint32_t>(64, whole);
        const uint32_t offset = variant % 3 == 2 ? whole - region : 0;
        const uint32_t flips = 1 + random.Next(8);
        // The XOR value is between 1 and 255, never 0, so each step changes its byte; only a
        // second hit on the same byte can undo it.
        for (uint32_t i = 0; i < flips; ++i)
            copy[offset + random.Next(region)] ^= static_cast<char>(1 + random.Next(255));
        copies.push_back(copy);
    }
    // Sizes and flags at their extremes: tag header, first frame header.
    for (size_t at : {size_t(5), size_t(6), size_t(14), size_t(17), size_t(19)}) {
        // Byte 5 holds the tag's flags and byte 6 the top of its size; 14 and 17 are the first and
        // last size bytes of the first frame, 19 its second flag byte. 0x7f is the largest byte a
        // synchsafe size may hold, 0xff one it may not.
        for (char fill : {'\x00', '\x7f', '\xff'}) {
            if (at < size) {
                std::string copy = original;
                copy[at] = fill;
                copies.push_back(copy);
            }
        }
    }
    std::string repeated = original;
    // Puts up to 300 bytes from the start in again at a random place, so that a second tag header
    // can turn up inside the first tag or the audio.
    repeated.insert(random.Next(static_cast<uint32_t>(size)), original.substr(0, std::min<size_t>(size, 300)));
    copies.push_back(repeated);
    return copies;
}

// Found by the fuzzer: id3lib crashes on each (tags that follow each other,
// grouped or compressed frames of wrong sizes, frames inside the padding).
const std::vector<std::string> kCrashedId3lib = {
    std::string("\x49\x44\x33\x03\x00\x00\x00\x00\x00\x17\x54\x49\x54\x32\x00\x00\x00\x0d\x00\x00\x01\xff\x8d\xfd"
                "\x43\x00\x61\x00\x66\xee\x00\xe9\x00\x49\x44\x33\x03\x00\x00\x00\x09\x00\x24\x43\x4f\x4d\x4d\x00"
                "\x00\x00\x0a\x02\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9\xb9"
                "\xb9\xb9\xb9\x00\x02\x00\x00\x00\x00\x00\x00\x01\xff\x8d\xfd\x43\x00\x61\x00\x66\xee\x00\xe9\x00"
                "\x49\x44\x33\x03\x00\x00\x00\x09\x00\x24\x00\x03\x00\x00\x04\x00\x00\x00\x00\x24\x00\x00\x00\x00"
                "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x54"
                "\x43\x00\x54\xff\xff\xff\x91\xf7\xff\xff\x24\xf9\xaa\x8a\xaa\xaa",
                160),
    std::string("\x49\x44\x33\x03\x00\x00\x00\x00\x00\x24\x54\x43\x4f\x4d\x00\x00\x00\x00\x00\x24\x43\x4f\x4d\x4d"
                "\x00\x00\x00\x04\x00\x17\x03\x4d\x9a\x00\x00\x00\x00\x00\x00\x00\xfc\x30\x0c\x00\x00\x00\x00\x00"
                "\x00\x00\xff\xff\xff\x00\x00",
                55),
    std::string("\x49\x44\x33\x04\x00\x90\x00\x00\x00\x02\xff\xbf\x49\x44\x33\x03\x00\x00\x00\x00\x49\x44\x33\xb5"
                "\x00\x80\x00\x00\x00\x02\xff\xbf\x49\x44\x33\xb5\x49\x44\x00\x49\x00\x44\x5d\x00\x4d\x54\x20\xff",
                48),
    std::string("\x49\x44\x33\x03\x00\x00\x00\x00\x00\x24\x43\x4f\x4d\x4d\x00\x00\x00\x01\x00\x00\x03\x00\x00\x00"
                "\x00\x00\x00\x00\xf6\xb6\x44\x33\x04\x00\x03\x00\x00\x00\x00\x00\x24\x43\x4f\x4d\x4d\x00\x00\x00"
                "\x01\x00\x00\x03\x00\x00\x00\xff\xff\x00\x00\x0a\x49\x43\x44\x4d\xcc\x10\x00\xc3\xa9\x00\x00\x00"
                "\x00\x00\x00\x00\x00\x00\x01",
                79),
};

// There is no result to compare: getting through each input is the whole check.
TEST(Id3FuzzCorpus, InputsThatCrashedId3libAreReadSafely)
{
    ScratchFolder scratch;
    for (const std::string& input : kCrashedId3lib)
        sonvia::input::fuzz::RunOneTagInput(reinterpret_cast<const uint8_t*>(input.data()), input.size(),
                                            scratch.Path("input.mp3"));
}

TEST(Id3FuzzCorpus, DamagedTagsAreReadSafely)
{
    ScratchFolder scratch;
    uint32_t seed = 1;
    size_t runs = 0;
    for (const std::string& original : Id3SeedCorpus(scratch)) {
        // The range is evaluated once per original, so the originals get the seeds 1, 2, 3 and so
        // on in corpus order. A new original in the middle of the corpus changes the damage done
        // to those after it.
        for (const std::string& copy : DamagedCopies(original, seed++)) {
            sonvia::input::fuzz::RunOneTagInput(reinterpret_cast<const uint8_t*>(copy.data()), copy.size(),
                                                scratch.Path("input.mp3"));
            ++runs;
        }
    }
    // At 48 copies each, it takes seven originals to pass 300, so a corpus that comes out empty or
    // much too small fails here.
    EXPECT_GT(runs, 300u);
}

}  // namespace
