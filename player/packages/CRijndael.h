#pragma once

#include "CipherError.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Sonvia {
namespace Plugins {

class RijndaelBlock;

// Rijndael with block modes, PKCS#7 padding and the package framing:
// [4-byte header][chain block][cipher text]. 16-byte blocks are AES from
// OpenSSL; 24- and 32-byte blocks use our own RijndaelBlock. The padding is
// always added and checked here, never by OpenSSL, because a failed padding
// check must hand back the deciphered bytes whole.
class CRijndael {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };

    CRijndael();
    virtual ~CRijndael();
    CRijndael(const CRijndael&) = delete;
    CRijndael& operator=(const CRijndael&) = delete;

    // Key and block lengths must be 16, 24 or 32 bytes; `chain` holds one block.
    void SetKey(const unsigned char* key, const unsigned char* chain, int keyLength, int blockLength);

    void EncryptBlock(const unsigned char* in, unsigned char* out);
    void DecryptBlock(const unsigned char* in, unsigned char* out);

    // Pads `length` bytes and enciphers them into `out`, behind the four
    // `header` bytes (when given) and, in CBC and CFB, the initial chain
    // block. Returns the size of `out`. Any mode value but CBC and CFB is ECB.
    std::size_t Encrypt(const unsigned char* in, std::vector<unsigned char>& out, std::size_t length, int mode,
                        const unsigned char* header);
    // The reverse, skipping `headerLength` bytes; in CBC and CFB the chain
    // block is read from the input. Returns the size of `out`: the plain data
    // without its padding, or whole when the padding does not check out.
    std::size_t Decrypt(const unsigned char* in, std::vector<unsigned char>& out, std::size_t length, int mode,
                        std::size_t headerLength);

    // Deciphers whole CBC blocks that follow the cipher block `chain`, without
    // touching padding, so that any stretch of a cipher text can be read on
    // its own. `in` and `out` may be the same buffer.
    void DecryptChained(const unsigned char* chain, const unsigned char* in, unsigned char* out, std::size_t length);

    // The length of the padding that ends these plain bytes (whole blocks),
    // or 0 when their end is not a valid padding.
    static std::size_t PaddingLength(const unsigned char* plain, std::size_t length, std::size_t block);

    static bool HeaderMatches(const unsigned char* header, const unsigned char* data, std::size_t length);

private:
    void Process(bool encrypt, int mode, const unsigned char* in, unsigned char* out, std::size_t length);
    void ProcessWithOpenSsl(bool encrypt, int mode, const unsigned char* in, unsigned char* out,
                            std::size_t length);
    void ProcessBlockwise(bool encrypt, int mode, const unsigned char* in, unsigned char* out,
                          std::size_t length);
    void Clear();

    bool keySet_ = false;
    int keyLength_ = 0;
    int blockLength_ = 0;
    unsigned char key_[32] = {};
    unsigned char initialChain_[32] = {};
    unsigned char chain_[32] = {};
    std::unique_ptr<RijndaelBlock> rijndael_;  // 24- and 32-byte blocks
};

}  // namespace Plugins
}  // namespace Sonvia
