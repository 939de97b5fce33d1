/*
 * Checks the Rijndael cipher against published AES answers, against libmcrypt for every block
 * length, and against OpenSSL for the padding. Encrypt writes a frame: four header bytes, then the
 * chain block unless the mode is ECB, then the padded cipher blocks. Decrypt is told how many
 * header bytes to skip and takes the chain block from the frame. SetKey has to succeed first,
 * since Encrypt and Decrypt throw on an object without a key.
 */
#include "CRijndael.h"
#include "HexBytes.h"

#include <gtest/gtest.h>
#include <mcrypt.h>
#include <openssl/evp.h>

#include <numeric>

using Sonvia::Plugins::CRijndael;

namespace {

const Bytes Iv = FromHex("000102030405060708090a0b0c0d0e0f");
const unsigned char Header[4] = {0, 0, 0, 2};

Bytes Sequence(std::size_t length, unsigned char first = 0)
{
    Bytes bytes(length);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The same job done by libmcrypt, an independent Rijndael with every block
// length: `plain` must already be padded.
Bytes McryptEncrypt(const Bytes& key, const Bytes& chain, int blockLength, int mode, Bytes plain)
{
    const std::string algorithm = "rijndael-" + std::to_string(blockLength * 8);
    // libmcrypt calls feedback by whole blocks "ncfb"; its plain "cfb" feeds back one byte at a
    // time and would give other cipher text.
    const char* modeName = mode == CRijndael::CBC ? "cbc" : mode == CRijndael::CFB ? "ncfb" : "ecb";
    MCRYPT module = mcrypt_module_open(const_cast<char*>(algorithm.c_str()), nullptr, const_cast<char*>(modeName),
                                       nullptr);
    EXPECT_TRUE(module != MCRYPT_FAILED);
    EXPECT_EQ(mcrypt_enc_get_block_size(module), blockLength);
    // mcrypt takes a pointer to non-const bytes, so it gets a copy and the caller's chain block
    // stays as it was.
    Bytes iv = chain;
    EXPECT_EQ(mcrypt_generic_init(module, const_cast<unsigned char*>(key.data()), static_cast<int>(key.size()),
                                  mode == CRijndael::ECB ? nullptr : iv.data()),
              0);
    // This enciphers in place, which is why `plain` is taken by value and then returned.
    EXPECT_EQ(mcrypt_generic(module, plain.data(), static_cast<int>(plain.size())), 0);
    mcrypt_generic_deinit(module);
    mcrypt_module_close(module);
    return plain;
}

// The pad length runs from 1 to `block` and is also the value of each added byte. With a block of
// 16, 1 byte gains fifteen bytes of 15, 53 bytes gain eleven of 11, and 16 bytes gain a whole
// block of 16s.
Bytes Padded(Bytes plain, std::size_t block)
{
    const std::size_t pad = block - plain.size() % block;
    plain.insert(plain.end(), pad, static_cast<unsigned char>(pad));
    return plain;
}

// A framed CBC cipher text of `plain` (whole blocks, no padding added), made by
// OpenSSL alone, to feed Decrypt plain texts that Encrypt never produces.
Bytes FrameWithoutPadding(const Bytes& key, const Bytes& plain)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), Iv.data());
    // With padding off, whole blocks in give the same number of bytes out, so the update call
    // writes everything and no final call is needed.
    EVP_CIPHER_CTX_set_padding(context, 0);
    Bytes cipher(plain.size());
    int written = 0;
    EVP_EncryptUpdate(context, cipher.data(), &written, plain.data(), static_cast<int>(plain.size()));
    EVP_CIPHER_CTX_free(context);
    Bytes framed(Header, Header + 4);
    framed.insert(framed.end(), Iv.begin(), Iv.end());
    framed.insert(framed.end(), cipher.begin(), cipher.end());
    return framed;
}

}  // namespace

TEST(CRijndaelTest, SingleBlocksGiveTheAesKnownAnswers)
{
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    const struct {
        int keyLength;
        const char* cipher;
    } cases[] = {
        {16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {32, "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyLength);
        CRijndael cipher;
        // One 32-byte sequence serves all three cases, as the key length says how many of its
        // leading bytes count. The chain block must not affect EncryptBlock or DecryptBlock: the
        // known answers are for a bare block.
        cipher.SetKey(Sequence(32).data(), Iv.data(), c.keyLength, 16);
        unsigned char out[16];
        cipher.EncryptBlock(plain.data(), out);
        EXPECT_EQ(ToHex(out, 16), c.cipher);
        unsigned char back[16];
        cipher.DecryptBlock(out, back);
        EXPECT_EQ(ToHex(back, 16), ToHex(plain));
    }
}

TEST(CRijndaelTest, CbcFramingCarriesTheStandardCipherBlocks)
{
    const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51");
    const struct {
        const char* key;
        const char* blocks;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"},
    };
    for (const auto& c : cases) {
        const Bytes key = FromHex(c.key);
        SCOPED_TRACE(key.size());
        CRijndael cipher;
        cipher.SetKey(key.data(), Iv.data(), static_cast<int>(key.size()), 16);
        Bytes framed;
        // 68 is 4 header bytes, 16 of chain block, 32 of cipher text and 16 for the padding block
        // that a plain text of whole blocks gains. The published answers have no padding, so only
        // the 32 bytes from offset 20 are compared.
        ASSERT_EQ(cipher.Encrypt(plain.data(), framed, plain.size(), CRijndael::CBC, Header), 68u);
        EXPECT_EQ(ToHex(framed.data(), 4), "00000002");
        EXPECT_EQ(ToHex(framed.data() + 4, 16), ToHex(Iv));
        EXPECT_EQ(ToHex(framed.data() + 20, 32), ToHex(FromHex(c.blocks)));

        CRijndael decipher;
        // The deciphering object gets a different chain block on purpose. The first plain block
        // would come out wrong if Decrypt used this one instead of the one in the frame.
        decipher.SetKey(key.data(), Sequence(16, 99).data(), static_cast<int>(key.size()), 16);
        Bytes back;
        ASSERT_EQ(decipher.Decrypt(framed.data(), back, framed.size(), CRijndael::CBC, 4), 32u);
        EXPECT_EQ(back, plain);
    }
}

TEST(CRijndaelTest, EveryBlockLengthKeyLengthAndModeMatchesLibmcrypt)
{
    // The three lengths cover a block that is mostly padding, an exact block that gains a full
    // block of padding, and several blocks with a part block at the end. For a block of 24 they
    // are 1, 24 and 77 bytes, padded to 24, 48 and 96.
    for (const int block : {16, 24, 32})
        for (const int keyLength : {16, 24, 32})
            for (const int mode : {CRijndael::ECB, CRijndael::CBC, CRijndael::CFB})
                for (const std::size_t length : {std::size_t{1}, std::size_t(block), std::size_t(3 * block + 5)}) {
                    SCOPED_TRACE(testing::Message() << "block " << block << " key " << keyLength << " mode " << mode
                                                    << " length " << length);
                    const Bytes key = Sequence(static_cast<std::size_t>(keyLength), 7);
                    // The chain block is as long as the cipher block, not always 16 bytes, so its
                    // length in the frame varies too.
                    const Bytes chain = Sequence(static_cast<std::size_t>(block), 200);
                    const Bytes plain = Sequence(length, 33);
                    CRijndael cipher;
                    cipher.SetKey(key.data(), chain.data(), keyLength, block);
                    Bytes framed;
                    cipher.Encrypt(plain.data(), framed, plain.size(), mode, Header);

                    // ECB frames carry no chain block. With a block of 24 the cipher text starts
                    // at 28 in CBC and CFB, but at 4 in ECB.
                    const std::size_t prefix = 4 + (mode == CRijndael::ECB ? 0 : static_cast<std::size_t>(block));
                    const Bytes expected = McryptEncrypt(key, chain, block, mode, Padded(plain, static_cast<std::size_t>(block)));
                    ASSERT_EQ(framed.size(), prefix + expected.size());
                    EXPECT_EQ(Bytes(framed.begin() + static_cast<long>(prefix), framed.end()), expected);

                    CRijndael decipher;
                    decipher.SetKey(key.data(), chain.data(), keyLength, block);
                    Bytes back;
                    decipher.Decrypt(framed.data(), back, framed.size(), mode, 4);
                    EXPECT_EQ(back, plain);
                }
}

TEST(CRijndaelTest, PaddingAlwaysAddsOneToABlockLengthOfBytes)
{
    const Bytes key = Sequence(16);
    CRijndael cipher;
    cipher.SetKey(key.data(), Iv.data(), 16, 16);
    Bytes framed;
    const Bytes sixteen = Sequence(16);
    // 16 bytes grow to 32 when padded and 15 grow to 16, so with 20 bytes in front the frames are
    // 52 and 36 long. The second call replaces the contents of `framed`, and the rest of the test
    // works on that shorter frame.
    EXPECT_EQ(cipher.Encrypt(sixteen.data(), framed, 16, CRijndael::CBC, Header), 52u);
    EXPECT_EQ(cipher.Encrypt(sixteen.data(), framed, 15, CRijndael::CBC, Header), 36u);

    // The one padding byte, seen through OpenSSL alone.
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), framed.data() + 4);
    // With padding on, OpenSSL would hold back the last block and then strip the very byte that is
    // to be seen.
    EVP_CIPHER_CTX_set_padding(context, 0);
    unsigned char plain[16];
    int written = 0;
    EVP_DecryptUpdate(context, plain, &written, framed.data() + 20, 16);
    EVP_CIPHER_CTX_free(context);
    EXPECT_EQ(ToHex(plain, 16), ToHex(sixteen.data(), 15) + "01");

    CRijndael decipher;
    decipher.SetKey(key.data(), Iv.data(), 16, 16);
    Bytes back;
    EXPECT_EQ(decipher.Decrypt(framed.data(), back, framed.size(), CRijndael::CBC, 4), 15u);
}

// Decrypt strips padding only when the last byte n is from 1 to the block length and the last n
// bytes all equal n. Otherwise it returns all the plain bytes and does not throw, so a caller
// can't take bad padding for a reported error.
TEST(CRijndaelTest, PlainDataWithoutValidPaddingComesBackWhole)
{
    const Bytes key = Sequence(16);
    const struct {
        const char* plain;
        std::size_t expected;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e00", 16},  // last byte 0
        {"000102030405060708090a0b0c0d0e11", 16},  // 17, above the block length
        {"000102030405060708090a0b0c030403", 16},  // 3, but the bytes before differ
        {"000102030405060708090a0b0c030303", 13},  // valid padding of 3
        {"10101010101010101010101010101010", 0},   // a whole block of padding
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        const Bytes framed = FrameWithoutPadding(key, FromHex(c.plain));
        CRijndael cipher;
        cipher.SetKey(key.data(), Iv.data(), 16, 16);
        Bytes back;
        EXPECT_EQ(cipher.Decrypt(framed.data(), back, framed.size(), CRijndael::CBC, 4), c.expected);
        EXPECT_EQ(ToHex(back), ToHex(FromHex(c.plain).data(), c.expected));
    }
}

TEST(CRijndaelTest, MisuseThrowsTheCipherException)
{
    const Bytes bytes = Sequence(64);
    using Sonvia::Plugins::exception;
    {
        CRijndael cipher;
        EXPECT_THROW(cipher.SetKey(bytes.data(), bytes.data(), 20, 16), exception);
        EXPECT_THROW(cipher.SetKey(bytes.data(), bytes.data(), 16, 20), exception);
        EXPECT_THROW(cipher.SetKey(nullptr, bytes.data(), 16, 16), exception);
        Bytes out;
        // The three SetKey calls above failed, so the object still has no key. The lengths here
        // would be valid with one: 16 plain bytes, and a frame of 4 + 16 + 16. The throw must
        // therefore come from the missing key, and `out` must stay empty.
        EXPECT_THROW(cipher.Encrypt(bytes.data(), out, 16, CRijndael::CBC, Header), exception);
        EXPECT_THROW(cipher.Decrypt(bytes.data(), out, 36, CRijndael::CBC, 4), exception);
        EXPECT_TRUE(out.empty());
    }
    CRijndael cipher;
    cipher.SetKey(bytes.data(), bytes.data(), 32, 16);
    Bytes out;
    EXPECT_THROW(cipher.Encrypt(bytes.data(), out, 0, CRijndael::CBC, Header), exception);
    EXPECT_THROW(cipher.Decrypt(bytes.data(), out, 0, CRijndael::CBC, 0), exception);
    // 37 less 4 for the header and 16 for the chain block leaves 17, one byte more than a block.
    EXPECT_THROW(cipher.Decrypt(bytes.data(), out, 37, CRijndael::CBC, 4), exception);  // not whole blocks
    EXPECT_THROW(cipher.Decrypt(bytes.data(), out, 4, CRijndael::CBC, 4), exception);   // no chain block
    EXPECT_THROW(cipher.Decrypt(bytes.data(), out, 2, CRijndael::CBC, 4), exception);   // header beyond the input
    // A frame that ends right after its chain block is accepted and gives no plain bytes, while an
    // empty plain text is refused by Encrypt above.
    EXPECT_EQ(cipher.Decrypt(bytes.data(), out, 20, CRijndael::CBC, 4), 0u);           // chain block only
}

TEST(CRijndaelTest, HeaderMatchesNeedsFiveBytesAndTheFirstFourEqual)
{
    const unsigned char data[] = {0, 0, 0, 2, 9};
    EXPECT_TRUE(CRijndael::HeaderMatches(Header, data, 5));
    // These four bytes equal the header, but a match also needs at least one byte after it.
    EXPECT_FALSE(CRijndael::HeaderMatches(Header, data, 4));
    const unsigned char other[] = {0, 0, 0, 1, 9};
    EXPECT_FALSE(CRijndael::HeaderMatches(Header, other, 5));
}
