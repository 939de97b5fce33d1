/*
 * Walks the box tree of an MP4 file and collects, for each "trak" in the first "moov", the track
 * number, time scales, media duration and the one edit that shows media. BoxReader does the
 * reading: it checks a box header against the end of the enclosing box and hands the children to a
 * visitor, which returns false to stop. readAll, readTrack and readEdits nest such visitors and
 * fill one Mp4TrackTiming per track. A field that cannot be read keeps its default, so damage in
 * one box does not discard the track.
 */
#include "Mp4TrackTiming.h"

#include <cstring>
#include <limits>

namespace sonvia::bassaac {

namespace {

// Nothing in a real file comes near these; damaged ones stop early.
constexpr int kMaxBoxesPerLevel = 4096;
constexpr uint32_t kMaxEdits = 1024;
constexpr uint32_t kEmptyEdit = 0xffffffffu;

struct Box {
    char type[4];
    int64_t body; // offset of the content
    int64_t end;  // offset after the box
};

// Keeps a reference to the SonviaBassIO, which must outlive the reader. It tracks no position of
// its own, since each read seeks first.
class BoxReader {
public:
    explicit BoxReader(const SonviaBassIO& io) : mIo(io) {}

    bool read(int64_t offset, unsigned char* buffer, int64_t size) const
    {
        if (offset < 0 || mIo.seek(mIo.context, offset) != 0)
            return false;
        int64_t total = 0;
        // The source may give fewer bytes than asked, so read on until size is reached; an end or
        // error before that fails the whole read.
        while (total < size) {
            const int64_t got = mIo.read(mIo.context, buffer + total, size - total);
            if (got <= 0)
                return false;
            total += got;
        }
        return true;
    }

    // The box at offset, which must end by limit.
    bool box(int64_t offset, int64_t limit, Box& box) const
    {
        unsigned char header[16];
        if (limit - offset < 8 || !read(offset, header, 8))
            return false;
        uint64_t size = bigEndian(header, 4);
        int64_t headerBytes = 8;
        // A 32-bit size of 1 means that a 64-bit size follows the type, which makes the header 16
        // bytes; 0 means that the box reaches to limit.
        if (size == 1) {
            if (limit - offset < 16 || !read(offset + 8, header + 8, 8))
                return false;
            size = bigEndian(header + 8, 8);
            headerBytes = 16;
        } else if (size == 0) {
            size = static_cast<uint64_t>(limit - offset);
        }
        // Compared unsigned, before the cast, so a huge 64-bit size cannot turn negative. A size
        // below the header's would put end before body and could keep children from moving
        // forward.
        if (size < static_cast<uint64_t>(headerBytes) || size > static_cast<uint64_t>(limit - offset))
            return false;
        std::memcpy(box.type, header + 4, 4);
        box.body = offset + headerBytes;
        box.end = offset + static_cast<int64_t>(size);
        return true;
    }

    // Calls visit for each box in [begin, end) until it returns false.
    template <typename Visit>
    void children(int64_t begin, int64_t end, Visit visit) const
    {
        Box child{};
        // Ends at the first box that does not fit, which is also how the normal end is met: fewer
        // than 8 bytes are left.
        for (int count = 0; count < kMaxBoxesPerLevel && box(begin, end, child); ++count) {
            if (!visit(child))
                return;
            begin = child.end;
        }
    }

    static uint64_t bigEndian(const unsigned char* bytes, int count)
    {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | bytes[i];
        return value;
    }

private:
    const SonviaBassIO& mIo;
};

bool is(const Box& box, const char* type)
{
    return std::memcmp(box.type, type, 4) == 0;
}

// A full box's version, then a field at the offset that version puts it.
bool readField(const BoxReader& reader, const Box& box, int64_t offset0, int64_t offset1, int bytes0, int bytes1,
               uint64_t& value)
{
    unsigned char bytes[8];
    if (!reader.read(box.body, bytes, 1))
        return false;
    const bool version1 = bytes[0] == 1;
    const int64_t offset = version1 ? offset1 : offset0;
    const int count = version1 ? bytes1 : bytes0;
    // The field must lie inside the box. For example, a 4-byte field at offset 12 needs at least
    // 16 bytes of content.
    if (box.end - box.body < offset + count || !reader.read(box.body + offset, bytes, count))
        return false;
    value = BoxReader::bigEndian(bytes, count);
    return true;
}

void readEdits(const BoxReader& reader, const Box& elst, Mp4TrackTiming& timing)
{
    unsigned char head[8];
    if (elst.end - elst.body < 8 || !reader.read(elst.body, head, 8))
        return;
    const bool version1 = head[0] == 1;
    const uint32_t count = static_cast<uint32_t>(BoxReader::bigEndian(head + 4, 4));
    // An entry is a duration, a media time and a 4-byte rate: 4 + 4 + 4 bytes in version 0, 8 + 8
    // + 4 in version 1.
    const int64_t entryBytes = version1 ? 20 : 12;
    if (count > kMaxEdits || elst.end - elst.body - 8 < count * entryBytes)
        return;
    int shown = 0;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char entry[20];
        if (!reader.read(elst.body + 8 + i * entryBytes, entry, entryBytes))
            return;
        const int durationBytes = version1 ? 8 : 4;
        const uint64_t duration = BoxReader::bigEndian(entry, durationBytes);
        const uint64_t mediaTime = BoxReader::bigEndian(entry + durationBytes, durationBytes);
        const uint64_t rate = BoxReader::bigEndian(entry + 2 * durationBytes, 4);
        // The media time -1 marks an empty edit, which shows nothing. Read unsigned, it is all
        // ones in the width of the version.
        const bool empty = version1 ? mediaTime == std::numeric_limits<uint64_t>::max() : mediaTime == kEmptyEdit;
        if (empty)
            continue;
        // Media times are signed; a negative one other than "empty" is damage.
        const uint64_t latest = version1 ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                                         : static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        // A second edit with media, a rate other than 1.0 (0x00010000 in 16.16 fixed point) or a
        // time out of range leaves before edited is set. The first edit's values may already be
        // stored by then, so they count only when edited is true.
        if (++shown > 1 || rate != 0x00010000u || mediaTime > latest ||
            duration > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return;
        timing.editDuration = static_cast<int64_t>(duration);
        timing.editMediaTime = static_cast<int64_t>(mediaTime);
    }
    timing.edited = shown == 1;
}

Mp4TrackTiming readTrack(const BoxReader& reader, const Box& trak)
{
    Mp4TrackTiming timing;
    reader.children(trak.body, trak.end, [&](const Box& box) {
        uint64_t value = 0;
        // After 4 bytes of version and flags come two times of 4 or 8 bytes each, which puts the
        // track number at 4 + 2 * 4 = 12 or 4 + 2 * 8 = 20.
        if (is(box, "tkhd") && readField(reader, box, 12, 20, 4, 4, value)) {
            timing.trackId = static_cast<uint32_t>(value);
        } else if (is(box, "edts")) {
            reader.children(box.body, box.end, [&](const Box& edit) {
                if (is(edit, "elst"))
                    readEdits(reader, edit, timing);
                // Only the first "elst" counts; the walk stops after it.
                return !is(edit, "elst");
            });
        } else if (is(box, "mdia")) {
            reader.children(box.body, box.end, [&](const Box& media) {
                if (!is(media, "mdhd"))
                    return true;
                // Scale and duration are stored together or not at all: when the duration is
                // unknown, mediaTimescale stays 0 too. The 64-bit form of all ones is caught by
                // the upper limit.
                uint64_t scale = 0;
                uint64_t duration = 0;
                // All ones: not known.
                if (readField(reader, media, 12, 20, 4, 4, scale) && readField(reader, media, 16, 24, 4, 8, duration) &&
                    duration != 0xffffffffu && duration < static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                    timing.mediaTimescale = static_cast<uint32_t>(scale);
                    timing.mediaDuration = static_cast<int64_t>(duration);
                }
                return false;
            });
        }
        return true;
    });
    return timing;
}

} // namespace

std::vector<Mp4TrackTiming> Mp4TrackTiming::readAll(const SonviaBassIO& io)
{
    std::vector<Mp4TrackTiming> tracks;
    const BoxReader reader(io);
    const int64_t size = io.size(io.context);
    // With an unknown size there is no limit to check top-level boxes against; the walk then ends
    // when a read fails.
    const int64_t fileEnd = size >= 0 ? size : std::numeric_limits<int64_t>::max();
    reader.children(0, fileEnd, [&](const Box& top) {
        if (!is(top, "moov"))
            return true;
        uint32_t movieTimescale = 0;
        reader.children(top.body, top.end, [&](const Box& box) {
            uint64_t value = 0;
            if (is(box, "mvhd") && readField(reader, box, 12, 20, 4, 4, value))
                movieTimescale = static_cast<uint32_t>(value);
            else if (is(box, "trak"))
                tracks.push_back(readTrack(reader, box));
            return true;
        });
        // Set after the walk, so that "mvhd" may stand before or after the tracks.
        for (Mp4TrackTiming& track : tracks)
            track.movieTimescale = movieTimescale;
        return false;
    });
    return tracks;
}

} // namespace sonvia::bassaac
