#include "Id3v2Tag.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string_view>

namespace sonvia::input {

namespace {

constexpr size_t kHeaderBytes = 10;
// Tags carry pictures; nothing beyond this is read or parsed.
constexpr size_t kMaxTagBytes = 16 * 1024 * 1024;

struct Frame {
    std::string id;
    uint32_t statusFlags;
    uint32_t formatFlags;
    bool unsynchronised; // version 2.4: its own flag or the tag's
    std::string_view data;
};

// Version 2.4 frame sizes are synchsafe, but some writers put plain ones there.
enum class FrameSizes { kSynchsafe, kPlain };

uint32_t Byte(std::string_view data, size_t at)
{
    return static_cast<unsigned char>(data[at]);
}

uint32_t BigEndian(std::string_view data, size_t at, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value << 8 | Byte(data, at + i);
    return value;
}

// Four 7-bit bytes; false when one has its top bit set.
bool Synchsafe(std::string_view data, size_t at, uint32_t& value)
{
    value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        if (Byte(data, i) & 0x80)
            return false;
        value = value << 7 | Byte(data, i);
    }
    return true;
}

std::string RemoveUnsynchronisation(std::string_view body)
{
    std::string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        out.push_back(body[i]);
        if (Byte(body, i) == 0xFF && i + 1 < body.size() && body[i + 1] == 0)
            ++i;
    }
    return out;
}

bool IsFrameIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Calls visit for every frame until it returns false. Returns whether the
// tag is well formed as far as it was walked.
bool WalkFrames(const std::string& tag, FrameSizes sizes, const std::function<bool(const Frame&)>& visit)
{
    uint32_t size = 0;
    if (tag.size() < kHeaderBytes || tag.compare(0, 3, "ID3") != 0 || !Synchsafe(tag, 6, size))
        return false;
    const uint32_t major = Byte(tag, 3);
    const uint32_t flags = Byte(tag, 5);
    const uint32_t definedFlags = major == 2 ? 0x80 : major == 3 ? 0xE0 : major == 4 ? 0xF0 : 0;
    if (definedFlags == 0 || Byte(tag, 4) == 0xFF || (flags & ~definedFlags) != 0 || size > kMaxTagBytes ||
        tag.size() < kHeaderBytes + size)
        return false;
    // Frames are looked at in place: a tag may hold megabytes of pictures.
    std::string_view body = std::string_view(tag).substr(kHeaderBytes, size);
    // Before version 2.4 the whole tag is unsynchronised, sizes and all; in
    // 2.4 each frame's data is.
    std::string synchronised;
    if ((flags & 0x80) && major < 4) {
        synchronised = RemoveUnsynchronisation(body);
        body = synchronised;
    }

    size_t position = 0;
    if (major >= 3 && (flags & 0x40)) {
        uint32_t extended = 0;
        if (body.size() < 4)
            return false;
        if (major == 3)
            extended = BigEndian(body, 0, 4) + 4;
        else if (!Synchsafe(body, 0, extended))
            return false;
        if (extended < 6 || extended > body.size())
            return false;
        position = extended;
    }
    const size_t idBytes = major == 2 ? 3 : 4;
    const size_t frameHeaderBytes = major == 2 ? 6 : 10;
    while (body.size() - position >= frameHeaderBytes) {
        // Padding is zeros to the end; id3lib parses anything else as frames.
        if (body[position] == 0)
            return std::all_of(body.begin() + static_cast<std::ptrdiff_t>(position), body.end(),
                               [](char c) { return c == 0; });
        Frame frame;
        frame.id = std::string(body.substr(position, idBytes));
        if (!std::all_of(frame.id.begin(), frame.id.end(), IsFrameIdCharacter))
            return false;
        uint32_t frameSize = 0;
        if (major == 2)
            frameSize = BigEndian(body, position + 3, 3);
        else if (major == 3 || sizes == FrameSizes::kPlain)
            frameSize = BigEndian(body, position + 4, 4);
        else if (!Synchsafe(body, position + 4, frameSize))
            return false;
        const size_t dataStart = position + frameHeaderBytes;
        // A frame holds at least one byte; id3lib misreads empty ones.
        if (frameSize == 0 || frameSize > body.size() - dataStart)
            return false;
        frame.statusFlags = major == 2 ? 0 : Byte(body, position + 8);
        frame.formatFlags = major == 2 ? 0 : Byte(body, position + 9);
        frame.unsynchronised = major == 4 && ((frame.formatFlags & 0x02) || (flags & 0x80));
        frame.data = body.substr(dataStart, frameSize);
        if (!visit(frame))
            return true;
        position = dataStart + frameSize;
    }
    return std::all_of(body.begin() + static_cast<std::ptrdiff_t>(position), body.end(), [](char c) { return c == 0; });
}

// Version 2.4 format flags that put bytes in front of the data.
constexpr uint32_t kGrouped = 0x40;
constexpr uint32_t kCompressed = 0x08;
constexpr uint32_t kEncrypted = 0x04;
constexpr uint32_t kDataLength = 0x01;

// The bytes a version 2.4 frame has in front of its data: group, encryption
// method, data length (synchsafe); npos when they do not fit.
size_t ExtraBytes(const Frame& frame)
{
    const size_t extra = ((frame.formatFlags & kGrouped) ? 1 : 0) + ((frame.formatFlags & kEncrypted) ? 1 : 0) +
                         ((frame.formatFlags & kDataLength) ? 4 : 0);
    uint32_t length = 0;
    if (frame.data.size() < extra || ((frame.formatFlags & kDataLength) && !Synchsafe(frame.data, extra - 4, length)))
        return std::string::npos;
    return extra;
}

// Flags of the frame's version only. Before 2.4, id3lib reads the tag and
// misreads frames that are compressed, encrypted or grouped (it takes sizes
// from data that is not there). In 2.4, which this reader reads itself,
// those are allowed when what they put in front of the data fits.
bool IsPlainFrame(const Frame& frame, uint32_t major)
{
    if (major == 3)
        return (frame.statusFlags & ~0xE0u) == 0 && frame.formatFlags == 0;
    if (major == 4)
        return (frame.statusFlags & ~0x70u) == 0 && (frame.formatFlags & ~0x4Fu) == 0 &&
               ExtraBytes(frame) != std::string::npos;
    return true;
}

// The frame's data as its writer gave it: in version 2.4 without the bytes in
// front and with the unsynchronisation removed. False for data that is
// compressed or encrypted, which is not read.
bool FrameContent(const Frame& frame, uint32_t major, std::string& content)
{
    if (!IsPlainFrame(frame, major))
        return false;
    if (major != 4) {
        content = std::string(frame.data);
        return true;
    }
    if (frame.formatFlags & (kCompressed | kEncrypted))
        return false;
    content = std::string(frame.data.substr(ExtraBytes(frame)));
    if (frame.unsynchronised)
        content = RemoveUnsynchronisation(content);
    return true;
}

// How the tag's frame sizes are to be read: synchsafe unless only plain
// sizes make a well-formed version 2.4 tag of it.
FrameSizes SizesOf(const std::string& tag)
{
    const auto any = [](const Frame&) { return true; };
    if (tag.size() > 3 && Byte(tag, 3) == 4 && !WalkFrames(tag, FrameSizes::kSynchsafe, any) &&
        WalkFrames(tag, FrameSizes::kPlain, any))
        return FrameSizes::kPlain;
    return FrameSizes::kSynchsafe;
}

// Skips a comment's language and its description, which ends with a NUL of
// the text's unit size.
std::string CommentText(const std::string& field, int encoding)
{
    if (field.size() < 3)
        return {};
    const size_t unit = encoding == 1 || encoding == 2 ? 2 : 1;
    for (size_t i = 3; i + unit <= field.size(); i += unit) {
        if (field[i] == 0 && (unit == 1 || field[i + 1] == 0))
            return field.substr(i + unit);
    }
    return {};
}

}  // namespace

std::vector<std::string> ReadId3v2Tags(const std::string& path)
{
    std::vector<std::string> tags;
    std::ifstream file(path, std::ios::binary);
    size_t total = 0;
    while (total <= kMaxTagBytes) {
        std::string tag(kHeaderBytes, '\0');
        if (!file.read(&tag[0], static_cast<std::streamsize>(kHeaderBytes)) || tag.compare(0, 3, "ID3") != 0)
            break;
        uint32_t size = 0;
        if (!Synchsafe(tag, 6, size) || size > kMaxTagBytes) {
            tags.push_back(tag);
            break;
        }
        tag.resize(kHeaderBytes + size);
        file.read(&tag[kHeaderBytes], static_cast<std::streamsize>(size));
        const size_t read = static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0));
        tag.resize(kHeaderBytes + read);
        total += tag.size();
        tags.push_back(tag);
        if (read < size)
            break;
    }
    return tags;
}

bool IsWellFormedId3v2Tag(const std::string& tag)
{
    bool plain = true;
    const uint32_t major = tag.size() > 3 ? Byte(tag, 3) : 0;
    const bool walked = WalkFrames(tag, SizesOf(tag), [&](const Frame& frame) {
        plain = IsPlainFrame(frame, major);
        return plain;
    });
    return walked && plain;
}

bool FindId3RawText(const std::string& tag, const char* id, const char* id3v22, bool comment, Id3RawText& out)
{
    const uint32_t major = tag.size() > 3 ? Byte(tag, 3) : 0;
    if (major < 2 || major > 4)
        return false;
    const std::string wanted = major == 2 ? id3v22 : id;
    bool found = false;
    WalkFrames(tag, SizesOf(tag), [&](const Frame& frame) {
        if (frame.id != wanted)
            return true;
        std::string content;
        if (FrameContent(frame, major, content) && !content.empty()) {
            out.encoding = static_cast<int>(Byte(content, 0));
            out.bytes = content.substr(1);
            if (comment)
                out.bytes = CommentText(out.bytes, out.encoding);
            found = true;
        }
        return false;
    });
    return found;
}

}  // namespace sonvia::input
