#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ByteSource.h"

namespace sonvia::bass {

// A window of a local file, read with pread so the file has no shared offset.
// Small reads (a frame header, then the frame) are served from a buffer that
// is filled a large piece at a time; large ones go straight to the caller.
class FileByteSource final : public ByteSource {
public:
    // Opens path (UTF-8) and keeps the bytes from offset on, at most length of
    // them (0: to the end). Null with *error set to a BASS error code on failure.
    static std::unique_ptr<FileByteSource> open(const std::string& path, uint64_t offset, uint64_t length, int* error);
    ~FileByteSource() override;

    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    int64_t read(void* buffer, int64_t size) override;
    bool seek(int64_t offset) override;
    int64_t tell() const override { return mPosition; }
    int64_t size() const override { return mSize; }

private:
    FileByteSource(int descriptor, int64_t start, int64_t size);

    static constexpr int64_t kBufferSize = 64 * 1024;

    // pread of the window at offset; -1 on an error.
    int64_t readFile(int64_t offset, void* buffer, int64_t size);

    int mDescriptor;
    int64_t mStart;
    int64_t mSize;
    int64_t mPosition = 0;
    std::vector<unsigned char> mBuffer;
    int64_t mBufferStart = 0;  // window offset of mBuffer[0]
    int64_t mBufferLength = 0;
};

} // namespace sonvia::bass
