// Encoders put priming before the source and padding after it; what the file
// says about them is used, so a file decodes to exactly its source's frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BassTestBase.h"
#include "FfmpegEncoder.h"
#include "ReferenceDecoders.h"
#include "TestFixtures.h"

namespace sonvia::bass::test {
namespace {

class BassGaplessTest : public BassTestBase {
protected:
    void SetUp() override
    {
        BassTestBase::SetUp();
        ASSERT_TRUE(loadAddons());
    }

    // The whole decoded file and the length the stream gave before decoding, in frames.
    struct Decoded {
        std::vector<float> samples;
        int64_t lengthFrames = -1;
    };
    static Decoded decode(const std::string& path, int channels)
    {
        Decoded d;
        const HSTREAM stream =
            BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE);
        EXPECT_NE(stream, 0u) << path << ": error " << BASS_ErrorGetCode();
        if (stream == 0)
            return d;
        d.lengthFrames = static_cast<int64_t>(BASS_ChannelGetLength(stream) / (channels * sizeof(float)));
        d.samples = decodeRest(stream);
        BASS_StreamFree(stream);
        return d;
    }
};

// The first sample where two decodings differ, or the end of the shorter one.
size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t common = std::min(a.size(), b.size());
    return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + common, b.begin()).first - a.begin());
}

TEST_F(BassGaplessTest, AnMp3CutShortStillStartsAfterTheEncoderDelay)
{
    const Fixture& mp3 = fixture("mp3");
    const Decoded whole = decode(mp3.path, mp3.channels);
    ASSERT_EQ(whole.samples.size(), static_cast<size_t>(mp3.sourceFrames * mp3.channels));

    // The LAME header at the start survives; a third of the frames is gone.
    std::vector<unsigned char> bytes = readBytes(mp3.path);
    bytes.resize(bytes.size() * 2 / 3);
    const std::string cutPath = scratchPath("cut-short.mp3");
    writeBytes(cutPath, bytes);
    const Decoded cut = decode(cutPath, mp3.channels);

    ASSERT_GT(cut.samples.size(), whole.samples.size() / 2);
    ASSERT_LT(cut.samples.size(), whole.samples.size() * 3 / 4);
    EXPECT_EQ(cut.lengthFrames * mp3.channels, static_cast<int64_t>(cut.samples.size()));
    // Up to the cut's last frame, which the whole file decodes with the next
    // frame's overlap, the samples are the whole file's.
    EXPECT_GE(firstDifference(cut.samples, whole.samples), cut.samples.size() - 1152 * mp3.channels);
}

using Bytes = std::vector<unsigned char>;

uint32_t bigEndian32(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

void putBigEndian32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

Bytes box(const char* type, const Bytes& content)
{
    Bytes out(8);
    putBigEndian32(out, 0, static_cast<uint32_t>(8 + content.size()));
    std::memcpy(out.data() + 4, type, 4);
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Where FFmpeg's MP4 muxer puts the "moov" box: last, after the media.
size_t moovOffset(const Bytes& file)
{
    size_t at = 0;
    while (at + 8 <= file.size()) {
        if (std::memcmp(file.data() + at + 4, "moov", 4) == 0 && at + bigEndian32(file, at) == file.size())
            return at;
        at += bigEndian32(file, at);
    }
    ADD_FAILURE() << "no moov box at the end";
    return file.size();
}

// The edit list made unreadable: its box becomes free space of the same size.
Bytes withoutEditList(Bytes file)
{
    const size_t moov = moovOffset(file);
    const auto edts = std::search(file.begin() + moov, file.end(), std::begin("edts"), std::end("edts") - 1);
    EXPECT_NE(edts, file.end());
    if (edts != file.end())
        std::memcpy(&*edts, "free", 4);
    return file;
}

// An iTunes "iTunSMPB" comment added at the end of the "moov" box.
Bytes withItunSmpb(Bytes file, const std::string& value)
{
    const size_t moov = moovOffset(file);
    const Bytes zero(4, 0);
    const Bytes comment = box("----", box("mean", zero + text("com.apple.iTunes")) + box("name", zero + text("iTunSMPB")) +
                                          box("data", Bytes{0, 0, 0, 1, 0, 0, 0, 0} + text(value)));
    const Bytes handler = box("hdlr", Bytes(8, 0) + text("mdirappl") + Bytes(9, 0));
    const Bytes udta = box("udta", box("meta", zero + handler + box("ilst", comment)));
    putBigEndian32(file, moov, static_cast<uint32_t>(bigEndian32(file, moov) + udta.size()));
    return file + udta;
}

std::string itunSmpb(int64_t sourceFrames)
{
    char value[80];
    std::snprintf(value, sizeof value, " 00000000 00000400 00000200 %016llX 00000000 00000000",
                  static_cast<unsigned long long>(sourceFrames));
    return value;
}

TEST_F(BassGaplessTest, AacInMp4DecodesToItsSourceLength)
{
    const std::string threeSeconds = scratchPath("three-seconds.m4a");
    ASSERT_EQ(encodeWithFfmpeg(threeSeconds, "ipod", "aac", makeSignal16(132300, 2, 7), 44100, 2, 128000), "");
    const Fixture& m4a = fixture("m4a");
    const Bytes encoded = readBytes(m4a.path);
    const int64_t source = m4a.sourceFrames;
    // FFmpeg's AAC encoder primes with one frame, which the file's media
    // duration counts.
    const int64_t primed = source + 1024;
    struct Case {
        const char* what;
        std::string path;
        Bytes bytes; // written to path unless empty
        int64_t frames;
    };
    const Case cases[] = {
        {"a 3.000 s source, FFmpeg's edit list", threeSeconds, {}, 132300},
        // Its edit ends on a whole millisecond; the media's end is the exact one.
        {"edit list in milliseconds", m4a.path, {}, source},
        {"iTunSMPB instead of an edit list", scratchPath("smpb.m4a"), withItunSmpb(withoutEditList(encoded), itunSmpb(source)),
         source},
        {"iTunSMPB and an edit list", scratchPath("both.m4a"), withItunSmpb(encoded, itunSmpb(source)), source},
        {"an iTunSMPB far from the end is not padding", scratchPath("far.m4a"), withItunSmpb(encoded, itunSmpb(1000)),
         source},
        {"neither: the priming stays, the media's duration holds", scratchPath("neither.m4a"),
         withoutEditList(encoded), primed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.bytes.empty())
            writeBytes(c.path, c.bytes);
        const Decoded decoded = decode(c.path, 2);
        EXPECT_EQ(decoded.lengthFrames, c.frames);
        ASSERT_EQ(decoded.samples.size(), static_cast<size_t>(c.frames * 2));
        // Where it starts, FFmpeg decoding on its own decides.
        std::vector<float> reference = decodeWithFfmpeg(c.path);
        ASSERT_GE(reference.size(), decoded.samples.size());
        reference.resize(decoded.samples.size());
        EXPECT_EQ(firstDifference(decoded.samples, reference), decoded.samples.size());
    }
}

} // namespace
} // namespace sonvia::bass::test
