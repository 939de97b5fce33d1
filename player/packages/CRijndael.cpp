/*
 * Enciphers and deciphers buffers with Rijndael in ECB, CBC or CFB mode. SetKey must come first.
 * Encrypt and Decrypt handle the layout of optional header, chain block and padded body, then hand
 * whole blocks to Process, which uses OpenSSL for 16-byte blocks and RijndaelBlock for 24 and 32.
 * Both routes share chain_, which moves on to the last cipher block in the chained modes, so
 * consecutive Process calls continue one another. Since this state lives in the object, one object
 * can't serve two threads at once.
 */
#include "CRijndael.h"

#include "RijndaelBlock.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace Sonvia {
namespace Plugins {

namespace {

// Lengths are in bytes, and the same three values hold for keys and blocks.
bool IsValidLength(int length)
{
    return length == 16 || length == 24 || length == 32;
}

bool IsChained(int mode)
{
    return mode == CRijndael::CBC || mode == CRijndael::CFB;
}

// A mode other than CBC and CFB means ECB, as in ProcessBlockwise. The default case is the 32-byte
// key, because SetKey lets no other length through.
const EVP_CIPHER* AesCipher(int keyLength, int mode)
{
    switch (keyLength) {
    case 16:
        return mode == CRijndael::CBC ? EVP_aes_128_cbc() : mode == CRijndael::CFB ? EVP_aes_128_cfb128() : EVP_aes_128_ecb();
    case 24:
        return mode == CRijndael::CBC ? EVP_aes_192_cbc() : mode == CRijndael::CFB ? EVP_aes_192_cfb128() : EVP_aes_192_ecb();
    default:
        return mode == CRijndael::CBC ? EVP_aes_256_cbc() : mode == CRijndael::CFB ? EVP_aes_256_cfb128() : EVP_aes_256_ecb();
    }
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

CRijndael::CRijndael() = default;

CRijndael::~CRijndael()
{
    Clear();
}

void CRijndael::Clear()
{
    // The lengths keep their old values, so this flag is what bars further use until the next
    // SetKey.
    keySet_ = false;
    rijndael_.reset();
    OPENSSL_cleanse(key_, sizeof key_);
    OPENSSL_cleanse(initialChain_, sizeof initialChain_);
    OPENSSL_cleanse(chain_, sizeof chain_);
}

void CRijndael::SetKey(const unsigned char* key, const unsigned char* chain, int keyLength, int blockLength)
{
    // Checked before Clear, so a rejected call leaves the previous key working.
    if (key == nullptr || chain == nullptr || !IsValidLength(keyLength) || !IsValidLength(blockLength))
        throw exception();
    Clear();
    keyLength_ = keyLength;
    blockLength_ = blockLength;
    std::memcpy(key_, key, static_cast<std::size_t>(keyLength));
    std::memcpy(initialChain_, chain, static_cast<std::size_t>(blockLength));
    // Two copies are kept: chain_ changes as blocks are processed, while initialChain_ stays as
    // the start for each Encrypt.
    std::memcpy(chain_, chain, static_cast<std::size_t>(blockLength));
    // AES fixes the block at 16 bytes, so the larger Rijndael blocks need their own
    // implementation.
    if (blockLength != 16)
        rijndael_ = std::make_unique<RijndaelBlock>(key, keyLength, blockLength);
    // Set last, so if building the block cipher throws, the object stays without a usable key.
    keySet_ = true;
}

void CRijndael::EncryptBlock(const unsigned char* in, unsigned char* out)
{
    if (!keySet_)
        throw exception();
    Process(true, ECB, in, out, static_cast<std::size_t>(blockLength_));
}

void CRijndael::DecryptBlock(const unsigned char* in, unsigned char* out)
{
    if (!keySet_)
        throw exception();
    Process(false, ECB, in, out, static_cast<std::size_t>(blockLength_));
}

std::size_t CRijndael::Encrypt(const unsigned char* in, std::vector<unsigned char>& out, std::size_t length, int mode,
                               const unsigned char* header)
{
    if (!keySet_ || length == 0 || in == nullptr)
        throw exception();
    const std::size_t block = static_cast<std::size_t>(blockLength_);
    // With 16-byte blocks, 40 bytes give whole 32 and rest 8, and the last block gets 8 bytes of
    // value 8. For 32 bytes the rest is 0, and a full block of 16s is added, so there is always
    // padding to remove.
    const std::size_t whole = length / block * block;
    const std::size_t rest = length - whole;
    const std::size_t headerLength = header != nullptr ? 4 : 0;
    const std::size_t chainLength = IsChained(mode) ? block : 0;

    out.clear();
    // For those 40 bytes with a header in CBC mode this is 4 + 16 + 32 + 16 = 68. The input must
    // not lie inside out, which is resized before the input is read.
    out.resize(headerLength + chainLength + whole + block);
    if (header != nullptr)
        std::memcpy(out.data(), header, 4);
    // Every call starts from the initial chain block, the one it writes out,
    // so a second call on the same key still gives a file that deciphers.
    if (chainLength != 0) {
        std::memcpy(chain_, initialChain_, block);
        std::memcpy(out.data() + headerLength, initialChain_, block);
    }
    unsigned char* body = out.data() + headerLength + chainLength;

    // The whole blocks straight from the input; only the last, padded block
    // is assembled apart, so a large input is never copied.
    unsigned char last[32];
    std::memcpy(last, in + whole, rest);
    std::memset(last + rest, static_cast<int>(block - rest), block - rest);
    if (whole != 0)
        Process(true, mode, in, body, whole);
    // Goes on from the chain block the call before left in chain_, so the two calls give the same
    // bytes as a single run.
    Process(true, mode, last, body + whole, block);
    OPENSSL_cleanse(last, sizeof last);
    return out.size();
}

std::size_t CRijndael::Decrypt(const unsigned char* in, std::vector<unsigned char>& out, std::size_t length, int mode,
                               std::size_t headerLength)
{
    const std::size_t block = static_cast<std::size_t>(blockLength_);
    // keySet_ is tested first, so the remainder is never taken with a block length that no key has
    // set.
    if (!keySet_ || length == 0 || in == nullptr || headerLength > length || (length - headerLength) % block != 0)
        throw exception();
    const unsigned char* body = in + headerLength;
    std::size_t bodyLength = length - headerLength;
    if (IsChained(mode)) {
        if (bodyLength < block)
            throw exception();
        // The first block of the body is the chain block Encrypt wrote, and it replaces the one
        // given to SetKey. Of 68 bytes with a 4-byte header, 48 remain to decipher.
        std::memcpy(chain_, body, block);
        body += block;
        bodyLength -= block;
    }

    out.clear();
    out.resize(bodyLength);
    if (bodyLength != 0)
        Process(false, mode, body, out.data(), bodyLength);

    // Lenient unpadding: bytes that do not form a valid padding come back whole.
    out.resize(out.size() - PaddingLength(out.data(), out.size(), block));
    return out.size();
}

// Deciphers part of a longer CBC text without removing padding. For a part in the middle, the
// chain is the cipher block just before it.
void CRijndael::DecryptChained(const unsigned char* chain, const unsigned char* in, unsigned char* out,
                               std::size_t length)
{
    const std::size_t block = static_cast<std::size_t>(blockLength_);
    if (!keySet_ || chain == nullptr || in == nullptr || out == nullptr || length % block != 0)
        throw exception();
    std::memcpy(chain_, chain, block);
    // Process must not be called with length 0, because the OpenSSL route reads the last 16 bytes
    // of its input to find the next chain block.
    if (length != 0)
        Process(false, CBC, in, out, length);
}

// Counts the padding bytes at the end, or gives 0 if they aren't valid. With 16-byte blocks, an
// ending of 4 4 4 4 gives 4, while 3 4 4 4 gives 0, as do a last byte of 0 and one above the block
// length.
std::size_t CRijndael::PaddingLength(const unsigned char* plain, std::size_t length, std::size_t block)
{
    if (length == 0)
        return 0;
    const unsigned char value = plain[length - 1];
    if (value >= 1 && value <= block && value <= length
        && std::all_of(plain + length - value, plain + length, [value](unsigned char byte) { return byte == value; }))
        return value;
    return 0;
}

bool CRijndael::HeaderMatches(const unsigned char* header, const unsigned char* data, std::size_t length)
{
    // Asks for at least one byte after the 4-byte header, and tests the length first so the
    // comparison stays within the data.
    return length >= 5 && std::memcmp(header, data, 4) == 0;
}

void CRijndael::Process(bool encrypt, int mode, const unsigned char* in, unsigned char* out, std::size_t length)
{
    if (blockLength_ == 16)
        ProcessWithOpenSsl(encrypt, mode, in, out, length);
    else
        ProcessBlockwise(encrypt, mode, in, out, length);
}

void CRijndael::ProcessWithOpenSsl(bool encrypt, int mode, const unsigned char* in, unsigned char* out,
                                   std::size_t length)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    // OpenSSL's own padding is turned off because Encrypt has already padded. That is also why
    // each update below must write exactly as many bytes as it takes.
    if (!context
        || EVP_CipherInit_ex(context.get(), AesCipher(keyLength_, mode), nullptr, key_,
                             IsChained(mode) ? chain_ : nullptr, encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        throw exception();

    // The chain block after this call: the last cipher block.
    unsigned char nextChain[16] = {};
    // Saved before deciphering, since the output may overwrite the input when both are the same
    // buffer.
    if (IsChained(mode) && !encrypt)
        std::memcpy(nextChain, in + length - 16, 16);

    std::size_t done = 0;
    while (done < length) {
        // OpenSSL takes the length as an int, so large inputs go in pieces. The limit, 1073741808
        // for a 32-bit int, is a multiple of 16, so a piece never ends inside a block.
        const int piece = static_cast<int>(std::min<std::size_t>(length - done, INT_MAX / 32 * 16));
        int written = 0;
        if (EVP_CipherUpdate(context.get(), out + done, &written, in + done, piece) != 1 || written != piece)
            throw exception();
        done += static_cast<std::size_t>(piece);
    }
    int tail = 0;
    if (EVP_CipherFinal_ex(context.get(), out + done, &tail) != 1 || tail != 0)
        throw exception();

    if (IsChained(mode)) {
        if (encrypt)
            std::memcpy(chain_, out + length - 16, 16);
        else
            std::memcpy(chain_, nextChain, 16);
    }
}

void CRijndael::ProcessBlockwise(bool encrypt, int mode, const unsigned char* in, unsigned char* out,
                                 std::size_t length)
{
    const std::size_t block = static_cast<std::size_t>(blockLength_);
    unsigned char work[32];
    unsigned char cipherBlock[32];
    for (std::size_t offset = 0; offset < length; offset += block) {
        const unsigned char* source = in + offset;
        unsigned char* target = out + offset;
        if (mode == CBC) {
            if (encrypt) {
                for (std::size_t i = 0; i < block; ++i)
                    work[i] = static_cast<unsigned char>(source[i] ^ chain_[i]);
                // Enciphers straight into chain_, which makes the result the chain block for the
                // next round.
                rijndael_->EncryptBlock(work, chain_);
                std::memcpy(target, chain_, block);
            } else {
                // Copied first because target may be the same memory as source, and the cipher
                // block is needed afterwards as the next chain.
                std::memcpy(cipherBlock, source, block);
                rijndael_->DecryptBlock(cipherBlock, work);
                for (std::size_t i = 0; i < block; ++i)
                    target[i] = static_cast<unsigned char>(work[i] ^ chain_[i]);
                std::memcpy(chain_, cipherBlock, block);
            }
        } else if (mode == CFB) {
            std::memcpy(cipherBlock, source, block);
            // CFB runs the cipher forwards in both directions and XORs the result with the data.
            // cipherBlock holds the input here, which is plain text when enciphering.
            rijndael_->EncryptBlock(chain_, work);
            for (std::size_t i = 0; i < block; ++i)
                target[i] = static_cast<unsigned char>(work[i] ^ cipherBlock[i]);
            // The chain takes the cipher text in either case: the output when enciphering, the
            // saved input when deciphering.
            std::memcpy(chain_, encrypt ? target : cipherBlock, block);
        } else if (encrypt) {
            rijndael_->EncryptBlock(source, target);
        } else {
            rijndael_->DecryptBlock(source, target);
        }
    }
    // Both buffers can hold plain text or values derived from it.
    OPENSSL_cleanse(work, sizeof work);
    OPENSSL_cleanse(cipherBlock, sizeof cipherBlock);
}

}  // namespace Plugins
}  // namespace Sonvia
