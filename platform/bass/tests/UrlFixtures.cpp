/*
 * Supplies both ends of the URL stream tests: handlers that serve MP3 data as a file or as a radio
 * station, and helpers that read the resulting streams. taggedMp3() encodes the source once and
 * puts a known tag in front; liveLoop() cuts tag and header frame off again to get what a station
 * repeats. The handlers work through HttpReply and give up as soon as a send, pause or wait on it
 * returns false. Positions in a station's stream count audio bytes only, without the metadata
 * blocks.
 */
#include "UrlFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "FfmpegEncoder.h"
#include "TestFixtures.h"

namespace sonvia::bass::test {

namespace {

constexpr int64_t kSourceFrames = 4 * 44100;

// Length of the whole tag including its ten-byte header, or 0 without a tag. The size field holds
// seven bits per byte: 0, 0, 47, 33 is 47 * 128 + 33 = 6049, so the tag takes 6059 bytes.
size_t id3Size(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < 10 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
        return 0;
    return 10 + ((size_t(bytes[6]) << 21) | (size_t(bytes[7]) << 14) | (size_t(bytes[8]) << 7) | bytes[9]);
}

// MPEG-1 layer III at 44.1 kHz, which is all the encoder makes here.
size_t frameLength(const unsigned char* header)
{
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    // The mask leaves out the lowest bit of the second byte, which only tells whether a checksum
    // follows.
    if (header[0] != 0xff || (header[1] & 0xfe) != 0xfa || ((header[2] >> 2) & 3) != 0)
        throw std::runtime_error("not an MPEG-1 layer III frame at 44.1 kHz");
    // At 128 kbit/s, 144 * 128000 / 44100 is cut to 417, and the padding bit makes it 418.
    return static_cast<size_t>(144 * kbps[header[2] >> 4] * 1000 / 44100 + ((header[2] >> 1) & 1));
}

// The size is a plain big-endian number here, unlike the seven-bit size of the whole tag. It
// counts the encoding byte but not the ten-byte frame header, so "Song" gives 5.
void appendFrame(std::vector<unsigned char>& tag, const char* id, const std::string& text)
{
    const uint32_t size = static_cast<uint32_t>(text.size() + 1);
    tag.insert(tag.end(), id, id + 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        tag.push_back(static_cast<unsigned char>(size >> shift));
    tag.insert(tag.end(), {0, 0, 0}); // flags, then ISO-8859-1
    tag.insert(tag.end(), text.begin(), text.end());
}

// Title, artist and a long comment-like frame, so that the tag spans many
// network pieces.
std::vector<unsigned char> id3v23Tag()
{
    std::vector<unsigned char> frames;
    appendFrame(frames, "TIT2", "Song");
    appendFrame(frames, "TPE1", "Artist");
    appendFrame(frames, "TXXX", std::string("notes") + '\0' + std::string(6000, 'n'));
    const size_t size = frames.size();
    std::vector<unsigned char> tag = {'I', 'D', '3', 3, 0, 0};
    // Seven bits go into each byte so that the top bit stays clear. The three frames take 15 + 17
    // + 6017 = 6049 bytes, stored as 0, 0, 47, 33.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<unsigned char>((size >> shift) & 0x7f));
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

TaggedMp3 makeTaggedMp3()
{
    const std::string encoded = scratchPath("url-source.mp3");
    const std::string error =
        encodeWithFfmpeg(encoded, "mp3", "libmp3lame", makeSignal16(kSourceFrames, 2, 11), 44100, 2, 128000);
    if (!error.empty())
        throw std::runtime_error("cannot encode the URL test file: " + error);
    const std::vector<unsigned char> plain = readBytes(encoded);
    TaggedMp3 file;
    file.bytes = id3v23Tag();
    file.tagBytes = file.bytes.size();
    // A tag the encoder wrote is dropped, so the audio starts right at tagBytes. liveLoop()
    // depends on that when it reads a frame header there.
    file.bytes.insert(file.bytes.end(), plain.begin() + static_cast<std::ptrdiff_t>(id3Size(plain)), plain.end());
    file.path = scratchPath("tagged.mp3");
    writeBytes(file.path, file.bytes);
    return file;
}

// The first byte counts units of 16 bytes, and the text is padded with zeros to fill them: 41
// characters need 3 units, 49 bytes in all. An empty text gives a single zero byte. One byte can
// count up to 255 units, so the text may have at most 4080 characters.
std::string metadataBlock(const std::string& text)
{
    const size_t blocks = (text.size() + 15) / 16;
    std::string block(1, static_cast<char>(blocks));
    block += text;
    block.resize(1 + blocks * 16, '\0');
    return block;
}

} // namespace

const TaggedMp3& taggedMp3()
{
    static const TaggedMp3 file = makeTaggedMp3();
    return file;
}

const std::vector<unsigned char>& liveLoop()
{
    static const std::vector<unsigned char> loop = [] {
        const TaggedMp3& file = taggedMp3();
        // Past the tag and the "Info" frame: a station sends bare frames.
        const size_t audio = file.tagBytes + frameLength(&file.bytes[file.tagBytes]);
        return std::vector<unsigned char>(file.bytes.begin() + static_cast<std::ptrdiff_t>(audio), file.bytes.end());
    }();
    return loop;
}

std::string liveLoopFile(int loops)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < loops; ++i)
        bytes.insert(bytes.end(), liveLoop().begin(), liveLoop().end());
    // The count is part of the name, so files of different lengths do not overwrite one another.
    const std::string path = scratchPath("live-" + std::to_string(loops) + ".mp3");
    writeBytes(path, bytes);
    return path;
}

HttpHandler serveBytes(std::vector<unsigned char> bytes, std::string contentType, Delivery delivery)
{
    // The handler owns its bytes, but release and taken remain pointers to flags of the caller,
    // which must outlive it.
    return [bytes = std::move(bytes), contentType = std::move(contentType), delivery](const HttpRequest&,
                                                                                      HttpReply& reply) {
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\n";
        // Announces the full size even when endAt cuts the body short, which lets a client notice
        // the missing rest.
        if (delivery.announceLength)
            head += "Content-Length: " + std::to_string(bytes.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!reply.send(head))
            return;
        const size_t end = std::min(bytes.size(), delivery.endAt);
        for (size_t sent = 0; sent < end;) {
            // Holds only if sent meets holdAt exactly, which the trimming below ensures. With
            // chunks of 65536 and a hold at 100000 the pieces are 65536 and 34464. If the flag is
            // not set within 20 seconds, the answer ends here.
            if (sent == delivery.holdAt && delivery.release &&
                !reply.waitUntil([&] { return delivery.release->load(); }, std::chrono::seconds(20)))
                return;
            if (delivery.delay.count() > 0 && !reply.pause(delivery.delay))
                return;
            size_t piece = std::min(delivery.chunkBytes, end - sent);
            if (sent < delivery.holdAt)
                piece = std::min(piece, delivery.holdAt - sent);
            if (!reply.send(bytes.data() + sent, piece))
                return;
            sent += piece;
        }
        // Applies only to a body that was cut: with endAt at or beyond the size, end equals the
        // size.
        if (end < bytes.size() && delivery.silentAtEnd)
            reply.waitForClose(std::chrono::seconds(30));
        if (end == bytes.size() && delivery.taken) {
            reply.waitForClose(std::chrono::seconds(30));
            *delivery.taken = true;
        }
    };
}

HttpHandler serveStation(Station station)
{
    // The station is captured by value and the positions are local to the call, so each request
    // hears the loop from its start, beginning with block 0.
    return [station](const HttpRequest& request, HttpReply& reply) {
        // Like real stations: metadata only for a client that asks for it.
        const bool metadata = request.headers.find("Icy-MetaData: 1") != std::string::npos;
        // The status changes only the first line: a refusing station still sends its headers and
        // audio.
        std::string head = station.status + "\r\nicy-name:" + station.name + "\r\ncontent-type: audio/mpeg\r\n";
        if (metadata)
            head += "icy-metaint:" + std::to_string(station.interval) + "\r\n";
        head += "\r\n";
        if (!reply.send(head))
            return;
        const std::vector<unsigned char>& loop = liveLoop();
        std::string out;
        size_t loopAt = 0;
        // Counts the audio bytes left before the next block. The interval must be at least 1, or
        // no run would ever advance.
        size_t untilBlock = station.interval;
        size_t blocks = 0;
        // Bounded: a client that neither reads nor hangs up is left after a while.
        for (size_t sent = 0; sent < std::min<size_t>(station.endAt, 64 << 20);) {
            out.clear();
            if (sent == station.holdAt && station.release &&
                !reply.waitUntil([&] { return station.release->load(); }, std::chrono::seconds(20)))
                return;
            // Ends the piece at the hold or at the end, so that sent meets holdAt exactly in a
            // later round.
            const size_t pieceEnd = std::min(station.endAt, sent < station.holdAt ? station.holdAt : Delivery::kNever);
            while (out.size() < station.chunkBytes && sent < pieceEnd) {
                // The longest run that crosses no block, loop end, piece end or stop. With an
                // interval of 8192 and pieces of 1000, eight runs of 1000 are followed by one of
                // 192, then the block. A block is appended whole, so a piece may exceed
                // chunkBytes.
                const size_t run = std::min({untilBlock, loop.size() - loopAt, station.chunkBytes - out.size(),
                                             pieceEnd - sent});
                out.append(reinterpret_cast<const char*>(loop.data() + loopAt), run);
                loopAt = (loopAt + run) % loop.size();
                sent += run;
                untilBlock -= run;
                if (untilBlock == 0 && metadata) {
                    // With titleEvery at 3, blocks 0, 3 and 6 carry titles 0, 1 and 2. titleEvery
                    // must not be 0, as it divides.
                    const size_t title = blocks / station.titleEvery;
                    const bool carriesTitle = blocks % station.titleEvery == 0 && title < station.titles.size();
                    out += metadataBlock(carriesTitle ? station.titles[title] : std::string());
                    ++blocks;
                }
                // Needed without metadata too: left at 0, the counter would make each further run
                // empty.
                if (untilBlock == 0)
                    untilBlock = station.interval;
            }
            if (station.delay.count() > 0 && !reply.pause(station.delay))
                return;
            if (!reply.send(out))
                return;
        }
    };
}

// maxSamples counts single floats, not frames, and the result may exceed it by part of a chunk. If
// none of the flags is set, the read ended at maxSamples or at a bound.
StreamRead readStream(HSTREAM stream, size_t maxSamples, DWORD chunkBytes, std::chrono::seconds limit)
{
    StreamRead result;
    std::vector<float> buffer(chunkBytes / sizeof(float));
    const auto end = std::chrono::steady_clock::now() + limit;
    for (int round = 0; round < 1000000 && std::chrono::steady_clock::now() < end; ++round) {
        const DWORD active = BASS_ChannelIsActive(stream);
        if (active == BASS_ACTIVE_STOPPED) {
            result.stopped = true;
            break;
        }
        result.stalled = result.stalled || active == BASS_ACTIVE_STALLED;
        const DWORD got = BASS_ChannelGetData(stream, buffer.data(), chunkBytes | BASS_DATA_FLOAT);
        if (got == static_cast<DWORD>(-1)) {
            result.failedRead = true;
            break;
        }
        result.samples.insert(result.samples.end(), buffer.begin(), buffer.begin() + got / sizeof(float));
        if (result.samples.size() >= maxSamples)
            break;
        // No data is normal for a stream that waits for the network, unlike in decodeRest(), so
        // this pauses briefly and tries again.
        if (got == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return result;
}

// The condition is tested before the clock, so it runs at least once even with a limit of 0, and
// once more after the last sleep.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A file that does not open is recorded as a test failure and gives no samples; the calling test
// goes on.
std::vector<float> decodeFile(const std::string& path)
{
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    EXPECT_NE(stream, 0u) << path << ": error " << BASS_ErrorGetCode();
    if (!stream)
        return {};
    std::vector<float> samples = decodeRest(stream);
    BASS_StreamFree(stream);
    return samples;
}

} // namespace sonvia::bass::test
