/*
 * Feeds one answer in pieces to the header parser and the metadata splitter, and compares the
 * split with a simpler second implementation. The head reaches the headers by one of two routes,
 * and both leave what follows it in the body. The headers must pass their checks before their
 * interval drives the split. Splitter and plain reading then get the same body and interval, so
 * audio and texts have to match however the pieces were cut.
 */
#include "FuzzOneResponse.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "IcyDemuxer.h"
#include "IcyHeadReader.h"
#include "ResponseHeaders.h"

namespace sonvia::bass::fuzz {

namespace {

// What the download allows an ICY head before it gives up.
constexpr size_t kMaxIcyHead = 16 * 1024;
// The length byte is at most 255 and counts units of 16 bytes, so a text has at most 4080.
constexpr size_t kMaxText = 255 * 16;

// Piece sizes from 1 to 2^bits, from a generator the input seeds.
class Cutter {
public:
    // The bit count is 0 to 11, so a piece has at most 2048 bytes; seed 0 cuts the input into
    // single bytes.
    Cutter(uint8_t seed) : mState(seed * 2654435761u + 1u), mBits(seed % 12) {}
    size_t next()
    {
        mState = mState * 1664525u + 1013904223u;
        // The low 8 bits of the state are dropped because they repeat after short periods. Adding
        // 1 rules out an empty piece, which would keep the loops from advancing.
        return 1 + (mState >> 8) % (size_t(1) << mBits);
    }

private:
    uint32_t mState;
    unsigned mBits;
};

struct Split {
    std::string audio;
    std::vector<std::string> texts;
};

// The body read byte by byte: `interval` audio bytes, a length byte n,
// n * 16 bytes of text padded with zeros, and again.
Split plainSplit(std::string_view body, size_t interval)
{
    Split split;
    if (interval == 0) {
        split.audio = body;
        return split;
    }
    // With interval 4, "abcd", a length byte of 1, 16 bytes of text and "ef" give the audio
    // "abcdef" and one text.
    size_t at = 0;
    while (at < body.size()) {
        const size_t run = std::min(interval, body.size() - at);
        split.audio.append(body.substr(at, run));
        at += run;
        if (at >= body.size())
            break;
        // Without the unsigned cast a byte from 0x80 up could turn negative where char is signed.
        const size_t length = static_cast<unsigned char>(body[at++]) * size_t(16);
        // A text the body cuts short is dropped whole, not kept in part.
        if (at + length > body.size())
            break;
        std::string text(body.substr(at, length));
        // A text without padding makes find return npos, and the minimum then keeps its full size.
        text.resize(std::min(text.find('\0'), text.size()));
        if (!text.empty())
            split.texts.push_back(text);
        // Steps over the padding too, so it adds the length read, not the trimmed text's size.
        at += length;
    }
    return split;
}

std::string checkHeaders(const ResponseHeaders& headers)
{
    const std::string block = headers.block();
    if (headers.lines().empty() != block.empty())
        return "a block that does not match the lines";
    // The last line's terminator and the empty line after it make two zeros at the end.
    if (!block.empty() && (block.size() < 2 || block[block.size() - 1] != '\0' || block[block.size() - 2] != '\0'))
        return "a block that does not end with an empty line";
    for (const std::string& line : headers.lines()) {
        if (line.empty() || line.find('\0') != std::string::npos)
            return "an empty line or one with a zero inside";
    }
    if (headers.metadataInterval() > 999999999)
        return "a metadata interval of more than nine digits";
    const int status = headers.statusCode();
    if (status < 0 || status > 999)
        return "a status code of more than three digits";
    headers.value("icy-name");
    headers.fromStreamingServer();
    return {};
}

} // namespace

std::string runOneResponse(const uint8_t* data, size_t size)
{
    if (size < 2)
        return {};
    const bool icyAnswer = (data[0] & 1) != 0;
    Cutter cutter(data[1]);
    const std::string_view answer(reinterpret_cast<const char*>(data + 2), size - 2);

    ResponseHeaders headers;
    std::string body;
    if (icyAnswer) {
        IcyHeadReader head;
        size_t at = 0;
        bool complete = false;
        while (!complete && at < answer.size()) {
            const size_t piece = std::min(cutter.next(), answer.size() - at);
            complete = head.take(reinterpret_cast<const unsigned char*>(answer.data() + at), piece, headers);
            at += piece;
            if (!complete && head.held() > kMaxIcyHead)
                return checkHeaders(headers); // the download gives up here
        }
        // What the reader still holds comes before the bytes it was never given; the other order
        // would scramble the body.
        body = head.takeRest();
        body.append(answer.substr(at));
    } else {
        // libcurl hands on the head line by line, each with its line end.
        size_t end = answer.find("\r\n\r\n");
        size_t skip = 4;
        if (end == std::string_view::npos) {
            end = answer.find("\n\n");
            skip = 2;
        }
        const std::string_view head = answer.substr(0, end);
        for (size_t line = 0; line < head.size();) {
            // The blank-line search cut off the last line's end, so find fails there and the line
            // runs to the end of the head: "A\r\nB" gives "A\r\n" and "B".
            const size_t next = std::min(head.find('\n', line), head.size() - 1);
            headers.addLine(head.substr(line, next + 1 - line));
            line = next + 1;
        }
        if (end != std::string_view::npos)
            body = answer.substr(end + skip);
    }
    std::string broken = checkHeaders(headers);
    if (!broken.empty())
        return broken;

    const size_t interval = headers.metadataInterval();
    Split pieces;
    // One demuxer takes all the pieces, since an audio run or a text may continue from one piece
    // into the next.
    IcyDemuxer demuxer(interval);
    for (size_t at = 0; at < body.size();) {
        const size_t piece = std::min(cutter.next(), body.size() - at);
        size_t audioInPiece = 0;
        demuxer.push(
            reinterpret_cast<const unsigned char*>(body.data() + at), piece,
            [&](const unsigned char* audio, size_t length) {
                audioInPiece += length;
                pieces.audio.append(reinterpret_cast<const char*>(audio), length);
            },
            [&](const std::string& text) { pieces.texts.push_back(text); });
        if (audioInPiece > piece)
            return "more audio than the piece held";
        at += piece;
    }
    for (const std::string& text : pieces.texts) {
        if (text.empty() || text.size() > kMaxText || text.find('\0') != std::string::npos)
            return "a metadata text that is empty, too long or holds a zero";
    }
    const Split expected = plainSplit(body, interval);
    if (pieces.audio != expected.audio)
        return "the audio differs from the body read whole";
    if (pieces.texts != expected.texts)
        return "the metadata differs from the body read whole";
    return {};
}

} // namespace sonvia::bass::fuzz
