/*
 * Runs each random key and block through RijndaelBlock and OpenSSL side by side, 50 per key
 * length, and decrypts the result again to test the inverse. The second test builds the larger
 * block sizes as well and reads back the round count chosen for each pair of lengths.
 */
#include "HexBytes.h"
#include "RijndaelBlock.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

using Sonvia::Plugins::RijndaelBlock;

// Our own Rijndael serves the 24- and 32-byte blocks; its 16-byte form is
// checked here against OpenSSL's AES on random keys and blocks, so the shared
// key schedule, S-box and column mixing are known good.
TEST(RijndaelBlockTest, SixteenByteBlocksAgreeWithOpenSslAes)
{
    // The fixed seed draws the same keys and blocks on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (const int keyLength : {16, 24, 32}) {
        const EVP_CIPHER* aes = keyLength == 16 ? EVP_aes_128_ecb() : keyLength == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
        for (int trial = 0; trial < 50; ++trial) {
            Bytes key(static_cast<std::size_t>(keyLength)), plain(16);
            for (auto& b : key)
                b = static_cast<unsigned char>(random());
            for (auto& b : plain)
                b = static_cast<unsigned char>(random());
            RijndaelBlock block(key.data(), keyLength, 16);
            unsigned char ours[16], back[16], theirs[16];
            block.EncryptBlock(plain.data(), ours);
            block.DecryptBlock(ours, back);

            EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
            EVP_EncryptInit_ex(context, aes, nullptr, key.data(), nullptr);
            EVP_CIPHER_CTX_set_padding(context, 0);
            int written = 0;
            // One whole block goes in, so this call already writes all 16 bytes and no final call
            // is needed.
            EVP_EncryptUpdate(context, theirs, &written, plain.data(), 16);
            EVP_CIPHER_CTX_free(context);

            ASSERT_EQ(ToHex(ours, 16), ToHex(theirs, 16)) << "key " << ToHex(key);
            ASSERT_EQ(ToHex(back, 16), ToHex(plain));
        }
    }
}

TEST(RijndaelBlockTest, RoundsFollowTheLargerOfKeyAndBlock)
{
    const Bytes key(32, 1);
    // Rounds are the larger length in bytes / 4 + 6: key 16 with block 24 gives 24 / 4 + 6 = 12.
    const struct {
        int key, block, rounds;
    } cases[] = {{16, 16, 10}, {16, 24, 12}, {24, 16, 12}, {16, 32, 14}, {32, 16, 14}, {24, 32, 14}, {32, 24, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(RijndaelBlock(key.data(), c.key, c.block).GetRounds(), c.rounds) << c.key << "/" << c.block;
}
