#pragma once

#include <cstdint>

#include "BassAddon.h"
#include "bass.h"

namespace sonvia::bass {

// Bytes that a decoder reads: a local file (or a window of it) or a block of
// memory. Offsets are relative to the start of the data.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Up to size bytes; the count read, 0 at the end, -1 on an error.
    virtual int64_t read(void* buffer, int64_t size) = 0;
    virtual bool seek(int64_t offset) = 0;
    virtual int64_t tell() const = 0;
    // -1 when unknown.
    virtual int64_t size() const = 0;
    // BASS_StreamGetFilePosition: -1 with *error set for a mode that has no answer.
    virtual int64_t filePosition(DWORD mode, int* error) const;

    // Reads as much of size as there is at offset (short only at the end).
    int64_t readAt(int64_t offset, void* buffer, int64_t size);

    // The C view handed to add-ons; valid while this source lives.
    SonviaBassIO io();
};

} // namespace sonvia::bass
