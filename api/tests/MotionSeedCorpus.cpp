/*
 * Packs motion blocks into byte strings under readable names: one byte for the kind and the play
 * bit, one for the source, four for the count, then the raw floats. The table at the end passes
 * every entry through the same packer, which checks nothing, so refused counts and sources can be
 * written as easily as good ones.
 */
#include "MotionSeedCorpus.h"

#include <cstdint>
#include <limits>

namespace sonvia::api::test {

namespace {

// The kind sits in the low bits and kPlay in the top bit of the same byte, so a played source
// block starts with 0x82.
enum Kind : uint8_t { kRotation = 0, kListener = 1, kSource = 2 };
constexpr uint8_t kPlay = 0x80;

// The count is written as given and not taken from the samples: "large-block" announces 200000 but
// carries three floats. The source is stored one higher, so -1 becomes byte 0 and 48 becomes 49.
// Count and floats go in the machine's own byte order.
std::string Block(uint8_t kind, int source, int32_t count, const std::vector<float>& samples)
{
    std::string input;
    input += static_cast<char>(kind);
    input += static_cast<char>(source + 1);
    input.append(reinterpret_cast<const char*>(&count), sizeof count);
    input.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    return input;
}

// Steps by 1.0, so Ramp(100.0f, 100) runs from 100 to 199 and no two samples are alike.
std::vector<float> Ramp(float from, int count)
{
    std::vector<float> ramp(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n)
        ramp[static_cast<size_t>(n)] = from + static_cast<float>(n);
    return ramp;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> MotionSeedCorpus()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {
        {"rotation-ramp", Block(kRotation, 0, 100, Ramp(100.0f, 100))},
        {"rotation-ramp-played", Block(kRotation | kPlay, 0, 100, Ramp(100.0f, 100))},
        {"listener-path", Block(kListener | kPlay, 0, 3, {0.2f, 0.8f, 0.5f})},
        {"source-path", Block(kSource | kPlay, 1, 5, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})},
        {"rotation-odd-values", Block(kRotation | kPlay, 0, 6, {nan, inf, -inf, 1e30f, -1e-45f, 720.0f})},
        {"listener-odd-values", Block(kListener | kPlay, 0, 4, {nan, inf, -inf, 1e30f})},
        {"source-odd-values", Block(kSource | kPlay, 0, 4, {-inf, nan, 3e38f, -3e38f})},
        {"count-zero", Block(kListener, 0, 0, {1.0f})},
        {"count-negative", Block(kRotation, 0, -5, {1.0f})},
        {"source-out-of-range", Block(kSource, 48, 2, {1.0f, 2.0f})},
        {"source-negative", Block(kSource, -1, 2, {1.0f, 2.0f})},
        {"large-block", Block(kListener | kPlay, 0, 200000, {0.25f, -0.25f, 0.5f})},
    };
}

}  // namespace sonvia::api::test
