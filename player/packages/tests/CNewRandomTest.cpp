/*
 * Compares the random generator with a model built here: its output is a run of SHA-256 digests of
 * the seeded pool followed by a counter that starts at 1 and goes up with each digest. The first
 * test supplies the pool itself, so the bytes can be predicted. The second lets the generator seed
 * itself, so it can only check that two outputs differ and that wiping leaves zeros.
 */
#include "CNewRandom.h"
#include "HexBytes.h"
#include "Sha256.h"

#include <gtest/gtest.h>

using namespace Sonvia::Plugins;

namespace {

Bytes DigestOfPoolAndCounter(const Bytes& pool, std::uint32_t counter)
{
    Bytes input = pool;
    // The counter goes in high byte first, so 1 adds 00 00 00 01 after the pool.
    for (int shift = 24; shift >= 0; shift -= 8)
        input.push_back(static_cast<unsigned char>(counter >> shift));
    Bytes digest(32);
    Sha256Context context;
    Sha256Init(context);
    Sha256Update(input.data(), input.size(), context);
    Sha256Final(digest.data(), context);
    return digest;
}

}  // namespace

TEST(CNewRandomTest, BytesAreDigestsOfThePoolAndARisingCounter)
{
    Bytes pool(CNewRandom::PoolSize);
    for (std::size_t i = 0; i < pool.size(); ++i)
        pool[i] = static_cast<unsigned char>(i * 7);
    CNewRandom random;
    random.SeedWith(pool.data());

    Bytes first(5);
    random.GetRandomBytes(first.data(), first.size());  // counter 1
    Bytes out(40);
    random.GetRandomBytes(out.data(), out.size());  // counters 2 and 3

    EXPECT_EQ(ToHex(first), ToHex(DigestOfPoolAndCounter(pool, 1).data(), 5));
    Bytes expected = DigestOfPoolAndCounter(pool, 2);
    const Bytes next = DigestOfPoolAndCounter(pool, 3);
    // Forty bytes take all 32 of digest 2 and 8 of digest 3. The 27 bytes of digest 1 that the
    // first call left over are not used here.
    expected.insert(expected.end(), next.begin(), next.begin() + 8);
    EXPECT_EQ(ToHex(out), ToHex(expected));
}

TEST(CNewRandomTest, SeedingDrawsAFreshPoolEachTime)
{
    Bytes a(16), b(16);
    {
        CNewRandom random;
        random.Seed();
        random.GetRandomBytes(a.data(), a.size());
    }
    {
        CNewRandom random;
        random.Seed();
        random.GetRandomBytes(b.data(), b.size());
    }
    EXPECT_NE(a, b);

    Bytes buffer(48, 0xab);
    CNewRandom random;
    random.Seed();
    random.Wipe(buffer.data(), buffer.size());
    EXPECT_EQ(buffer, Bytes(48, 0));
}
