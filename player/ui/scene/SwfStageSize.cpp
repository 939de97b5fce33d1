/*
 * Finds the stage size of an SWF file, in pixels, from the rectangle that follows its 8-byte
 * header. Read gets the first bytes of that rectangle, inflating them if the file is compressed,
 * and FromRectangle picks out the bit fields. On any failure both sizes are 0.
 */
#include "SwfStageSize.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace Sonvia::UI::Controls {
namespace {

// Enough for the largest rectangle accepted: 5 + 4 * 18 = 77 bits fit into 10 bytes.
constexpr size_t RectangleBytes = 10;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// An unsigned field of `count` bits starting `first` bits into the bytes,
// most significant bit first.
unsigned ReadBits(const unsigned char* bytes, unsigned first, unsigned count)
{
    unsigned value = 0;
    for (unsigned bit = first; bit < first + count; ++bit)
        value = (value << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
    return value;
}

// The first `size` bytes that zlib (or gzip) inflates from the rest of the file.
bool Inflate(std::FILE* file, unsigned char* out, size_t size)
{
    z_stream stream{};
    // Adding 32 to the window bits makes zlib detect a zlib or gzip header by itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return false;
    unsigned char input[4096];
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(size);
    int status = Z_OK;
    while (stream.avail_out > 0 && status == Z_OK) {
        if (stream.avail_in == 0) {
            const size_t read = std::fread(input, 1, sizeof input, file);
            if (read == 0)
                break;
            stream.next_in = input;
            stream.avail_in = static_cast<uInt>(read);
        }
        status = inflate(&stream, Z_NO_FLUSH);
    }
    // A full buffer is enough; the rest of the stream is not read.
    const bool whole = stream.avail_out == 0;
    inflateEnd(&stream);
    return whole;
}

}  // namespace

void SwfStageSize::FromRectangle(const unsigned char* bytes, int& width, int& height)
{
    width = 0;
    height = 0;
    const unsigned n = bytes[0] >> 3;
    if (n < 1 || n > 18)
        return;
    // The fields are xMin, xMax, yMin, yMax in twentieths of a pixel, and only the maxima are
    // read. With n = 15, xMax starts at bit 20, and 11000 gives 550.
    width = static_cast<int>(ReadBits(bytes, 5 + n, n) / 20);
    height = static_cast<int>(ReadBits(bytes, 5 + 3 * n, n) / 20);
}

void SwfStageSize::Read(const std::string& path, int& width, int& height)
{
    width = 0;
    height = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return;
    unsigned char header[8];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return;
    unsigned char rectangle[RectangleBytes];
    // The first 8 bytes are plain even in a compressed file.
    if (header[0] == 'C') {
        if (!Inflate(file.get(), rectangle, sizeof rectangle))
            return;
    } else if (header[0] == 'F') {
        if (std::fread(rectangle, 1, sizeof rectangle, file.get()) != sizeof rectangle)
            return;
    } else {
        return;
    }
    FromRectangle(rectangle, width, height);
}

}  // namespace Sonvia::UI::Controls
