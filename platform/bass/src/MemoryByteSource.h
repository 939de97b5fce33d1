#pragma once

#include "ByteSource.h"

namespace sonvia::bass {

// A block of the caller's memory, which stays valid while the stream lives.
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const void* data, int64_t size) : mData(static_cast<const unsigned char*>(data)), mSize(size) {}

    int64_t read(void* buffer, int64_t size) override;
    bool seek(int64_t offset) override;
    int64_t tell() const override { return mPosition; }
    int64_t size() const override { return mSize; }

private:
    const unsigned char* mData;
    int64_t mSize;
    int64_t mPosition = 0;
};

} // namespace sonvia::bass
