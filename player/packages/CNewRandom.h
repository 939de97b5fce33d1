#pragma once

#include <cstddef>
#include <cstdint>

namespace Sonvia {
namespace Plugins {

// Draws salts: a pool of bytes from the operating system's random source,
// stretched by SHA-256 over the pool and a running counter.
class CNewRandom {
public:
    static constexpr std::size_t PoolSize = 264;

    CNewRandom();
    virtual ~CNewRandom();
    CNewRandom(const CNewRandom&) = delete;
    CNewRandom& operator=(const CNewRandom&) = delete;

    // Fills the pool from the operating system; throws the cipher's
    // exception when the system gives no random bytes.
    void Seed();
    // Fills the pool with known bytes (PoolSize of them), for tests.
    void SeedWith(const unsigned char* pool);

    // Each 32 bytes are SHA-256(pool || counter), the counter incremented
    // first and taken most significant byte first.
    void GetRandomBytes(unsigned char* out, std::size_t count);
    // Overwrites with generator bytes, then with zeros.
    void Wipe(unsigned char* buffer, std::size_t length);

private:
    unsigned char pool_[PoolSize];
    std::uint32_t counter_;
};

}  // namespace Plugins
}  // namespace Sonvia
