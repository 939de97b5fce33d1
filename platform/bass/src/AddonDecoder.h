/*
 * Joins an add-on's opaque state, the byte view it reads through and its share of the library into
 * one Decoder.
 */
#pragma once

#include <memory>

#include "AddonLibrary.h"
#include "ByteSource.h"
#include "Decoder.h"

namespace sonvia::bass {

// A decoder that an add-on opened, seen through the common decoder interface.
class AddonDecoder final : public Decoder {
public:
    static OpenResult open(const std::shared_ptr<AddonLibrary>& addon, ByteSource& source);
    ~AddonDecoder() override;

    AddonDecoder(const AddonDecoder&) = delete;
    AddonDecoder& operator=(const AddonDecoder&) = delete;

    const SonviaBassFormat& format() const override { return mFormat; }
    int64_t read(float* out, int64_t frames) override;
    int seek(int64_t frame) override;

private:
    AddonDecoder(std::shared_ptr<AddonLibrary> addon, ByteSource& source);

    std::shared_ptr<AddonLibrary> mAddon;
    // A view made by ByteSource::io() holds a raw pointer to its source, so the source has to
    // outlive this decoder.
    SonviaBassIO mIo;
    void* mState = nullptr;
    SonviaBassFormat mFormat{};
};

} // namespace sonvia::bass
