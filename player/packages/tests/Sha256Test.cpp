/*
 * Hashes fixed texts through Init, Update and Final, cut into pieces of several sizes, and expects
 * the same digest however the text was cut. A second test compares the key DeriveKey makes from
 * two byte strings with a fixed result.
 */
#include "HexBytes.h"
#include "Sha256.h"

#include <gtest/gtest.h>

#include <string>

using namespace Sonvia::Plugins;

namespace {

// The piece must be above zero, or the offset never advances. An empty text skips Update, so Final
// directly follows Init.
std::string DigestInPieces(const std::string& text, std::size_t piece)
{
    Sha256Context context;
    Sha256Init(context);
    for (std::size_t offset = 0; offset < text.size(); offset += piece) {
        // The last piece may be shorter: 200 bytes in pieces of 63 go in as 63, 63, 63 and 11.
        const std::size_t length = std::min(piece, text.size() - offset);
        Sha256Update(reinterpret_cast<const unsigned char*>(text.data()) + offset, length, context);
    }
    unsigned char digest[Sha256DigestLength];
    Sha256Final(digest, context);
    return ToHex(digest, sizeof digest);
}

}  // namespace

TEST(Sha256Test, KnownDigestsInAnyPieces)
{
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(200, 'a'), "c2a908d98f5df987ade41b5fce213067efbcc21ef2240212a41e54b5e7c28ae5"},
    };
    // 63, 64 and 65 lie around SHA-256's 64-byte block, and 1000 passes each text in one call.
    for (const auto& c : cases)
        for (const std::size_t piece : {1, 63, 64, 65, 1000})
            EXPECT_EQ(DigestInPieces(c.text, piece), c.digest) << c.text.size() << " bytes in pieces of " << piece;
}

TEST(Sha256Test, DeriveKeyDigestsTheConstantFollowedByTheSalt)
{
    const Bytes constant = FromHex("5c0e8d1a6b3f4e2d7a9c0b1e8f2d4a6c3e5b7d9f1a2c4e6b8d0f2a4c6e8b0d2f");
    const Bytes salt = FromHex("000102030405060708090a0b0c0d0e0f");
    unsigned char key[32];
    EXPECT_EQ(DeriveKey(constant.data(), constant.size(), salt.data(), salt.size(), key), 1);
    EXPECT_EQ(ToHex(key, 32), "7990ddcefba485c1950cdfbf3b94952e8e1a08379ed16d4c4c457ecda9af41b6");
}
