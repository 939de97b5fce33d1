#pragma once

#include <memory>

#include "ByteSource.h"
#include "NetworkBuffer.h"

namespace sonvia::bass {

// A URL stream's bytes as a decoder reads them. read() waits for bytes that
// have not arrived (the download's time-outs bound the wait), as the
// libraries that pull their input need; readAvailable() never waits.
class NetworkByteSource final : public ByteSource {
public:
    explicit NetworkByteSource(std::shared_ptr<NetworkBuffer> buffer) : mBuffer(std::move(buffer)) {}

    int64_t read(void* buffer, int64_t size) override;
    bool seek(int64_t offset) override;
    int64_t tell() const override { return mPosition; }
    int64_t size() const override { return mBuffer->totalSize(); }
    int64_t filePosition(DWORD mode, int* error) const override;

    // What is there now, at most size bytes; 0 when nothing is (see exhausted()).
    int64_t readAvailable(void* buffer, int64_t size);
    // Everything that will come has been read.
    bool exhausted() const { return mBuffer->finished() && mPosition >= mBuffer->downloaded(); }
    int64_t bufferedAhead() const { return mBuffer->downloaded() - mPosition; }

    NetworkBuffer& buffer() const { return *mBuffer; }

private:
    int64_t take(void* buffer, int64_t size);

    std::shared_ptr<NetworkBuffer> mBuffer;
    int64_t mPosition = 0;
};

} // namespace sonvia::bass
