#pragma once

#include <cstddef>

namespace Sonvia {
namespace Plugins {

// The Rijndael block cipher with any of its block lengths (16, 24 or 32
// bytes) and key lengths (16, 24 or 32 bytes). AES libraries cover only the
// 16-byte block; this plain byte-wise form serves the other two.
class RijndaelBlock {
public:
    // Lengths must already be checked: 16, 24 or 32 each.
    RijndaelBlock(const unsigned char* key, int keyLength, int blockLength);
    ~RijndaelBlock();
    RijndaelBlock(const RijndaelBlock&) = delete;
    RijndaelBlock& operator=(const RijndaelBlock&) = delete;

    void EncryptBlock(const unsigned char* in, unsigned char* out) const;
    void DecryptBlock(const unsigned char* in, unsigned char* out) const;

    int GetRounds() const { return rounds_; }

private:
    static constexpr std::size_t MaxRoundKeyBytes = 15 * 32;

    void AddRoundKey(unsigned char* state, int round) const;
    void ShiftRows(unsigned char* state, bool inverse) const;

    int columns_;  // block length in 32-bit words
    int rounds_;
    unsigned char roundKeys_[MaxRoundKeyBytes];
};

}  // namespace Plugins
}  // namespace Sonvia
