/*
 * Tells MPEG audio from other data by checking that frame headers link up. After the leading ID3v2
 * tags, each possible header in the search window is tried as the start of a chain: frameLength()
 * gives the place of the next header, and streamKey() must be the same there. Four linked headers
 * settle it, or fewer when the frames run up to the end of the source or to a trailing tag.
 */
#include "MpegFrameProbe.h"

#include <cstring>
#include <vector>

namespace sonvia::bass {

namespace {

constexpr int64_t kSearchWindow = 64 * 1024;
constexpr int kChainLength = 4;
// The longest frame the tables allow is layer II at 160 kbit/s and 8000 Hz: 144 * 160000 / 8000 +
// 1 = 2881 bytes, so 2900 covers one.
static_assert(MpegFrameProbe::kProbeBytes == kSearchWindow + kChainLength * 2900, "the window and its chain");

// kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index]
constexpr int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

// Version, layer and sample rate: what stays the same from frame to frame.
uint32_t streamKey(const unsigned char* header)
{
    // Bitrate and padding are left out because they may change from frame to frame.
    return (static_cast<uint32_t>(header[1]) & 0x1e) << 8 | (header[2] & 0x0c);
}

bool isTrailerTag(const unsigned char* bytes, int64_t available)
{
    return (available >= 3 && std::memcmp(bytes, "TAG", 3) == 0) ||
           (available >= 8 && std::memcmp(bytes, "APETAGEX", 8) == 0) ||
           (available >= 6 && std::memcmp(bytes, "LYRICS", 6) == 0);
}

} // namespace

int MpegFrameProbe::frameLength(const unsigned char* header)
{
    if (header[0] != 0xff || (header[1] & 0xe0) != 0xe0)
        return 0;
    const int versionBits = (header[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layerBits = (header[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    const int bitrateIndex = header[2] >> 4;
    const int rateIndex = (header[2] >> 2) & 3;
    const int padding = (header[2] >> 1) & 1;
    // Reserved values of version, layer, sample rate and emphasis; refusing them makes chance
    // matches in other data rarer.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 3 || (header[3] & 3) == 2)
        return 0;
    const int layer = 4 - layerBits;
    const bool mpeg1 = versionBits == 3;
    const int kbps = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex];
    // The table holds 0 for index 0 (free format) and for the invalid index 15.
    if (kbps == 0)
        return 0;
    int sampleRate = kSampleRates[rateIndex];
    if (versionBits == 2)
        sampleRate /= 2;
    else if (versionBits == 0)
        sampleRate /= 4;
    const int bitrate = kbps * 1000;
    if (layer == 1)
        return (12 * bitrate / sampleRate + padding) * 4;
    if (layer == 3 && !mpeg1)
        return 72 * bitrate / sampleRate + padding;
    // The header FF FB 90 00 is MPEG-1 layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100
    // rounds down to 417 bytes, or 418 with the padding bit set.
    return 144 * bitrate / sampleRate + padding;
}

int64_t MpegFrameProbe::id3v2Size(const unsigned char* head)
{
    if (std::memcmp(head, "ID3", 3) != 0 || head[3] == 0xff || head[4] == 0xff)
        return 0;
    if ((head[6] | head[7] | head[8] | head[9]) & 0x80)
        return 0;
    // Each byte carries seven bits: 00 00 02 01 is 2 * 128 + 1 = 257, so the whole tag takes 267
    // bytes, or 277 with a footer.
    const int64_t size = (int64_t(head[6]) << 21) | (int64_t(head[7]) << 14) | (int64_t(head[8]) << 7) | head[9];
    return 10 + size + ((head[5] & 0x10) ? 10 : 0);
}

int64_t MpegFrameProbe::audioStart(ByteSource& source)
{
    int64_t start = 0;
    unsigned char head[10];
    // A recognised tag is at least 10 bytes long, so each round moves forward; a short read ends
    // the loop.
    while (source.readAt(start, head, sizeof head) == static_cast<int64_t>(sizeof head)) {
        const int64_t tag = id3v2Size(head);
        if (tag == 0)
            break;
        start += tag;
    }
    return start;
}

bool MpegFrameProbe::looksLikeMpegAudio(ByteSource& source)
{
    const int64_t start = audioStart(source);
    const int64_t total = source.size();
    // The window plus room for the chain that starts at its far end.
    std::vector<unsigned char> bytes(kProbeBytes);
    const int64_t got = source.readAt(start, bytes.data(), static_cast<int64_t>(bytes.size()));
    if (got < 4)
        return false;
    // With an unknown size (negative) the end cannot be recognised, and only a full chain counts.
    const bool reachesEnd = total >= 0 && start + got >= total;

    const int64_t searchEnd = got < kSearchWindow ? got : kSearchWindow;
    for (int64_t first = 0; first + 4 <= searchEnd; ++first) {
        if (bytes[first] != 0xff || frameLength(&bytes[first]) == 0)
            continue;
        const uint32_t key = streamKey(&bytes[first]);
        int64_t at = first;
        int frames = 0;
        bool matched = false;
        while (true) {
            const int length = frameLength(&bytes[at]);
            if (length == 0 || streamKey(&bytes[at]) != key)
                break;
            ++frames;
            at += length;
            if (frames == kChainLength) {
                matched = true;
                break;
            }
            // A short file may hold fewer frames than the chain: then they must
            // end exactly at its end or at a trailing tag.
            if (at + 4 > got) {
                // A last frame that is cut short puts at beyond got, which is no match.
                matched = reachesEnd && (at == got || (at < got && isTrailerTag(&bytes[at], got - at)));
                break;
            }
            if (isTrailerTag(&bytes[at], got - at)) {
                matched = reachesEnd;
                break;
            }
        }
        if (matched)
            return true;
    }
    return false;
}

} // namespace sonvia::bass
