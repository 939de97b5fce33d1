/*
 * Produces random bytes by hashing a seeded pool together with a counter. The pool must be filled
 * by Seed or SeedWith first, as GetRandomBytes doesn't check for it. Seeding leaves the counter
 * alone, so the same pool repeats the same bytes only from the same counter value.
 */
#include "CNewRandom.h"

#include "CipherError.h"
#include "Sha256.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace Sonvia {
namespace Plugins {

CNewRandom::CNewRandom() : counter_(0)
{
    OPENSSL_cleanse(pool_, sizeof pool_);
}

CNewRandom::~CNewRandom()
{
    OPENSSL_cleanse(pool_, sizeof pool_);
    counter_ = 0;
}

void CNewRandom::Seed()
{
    std::size_t filled = 0;
    while (filled < sizeof pool_) {
        // getrandom may return fewer bytes than asked for, so the loop goes on from what is
        // filled. A signal (EINTR) just means another try.
        const ssize_t got = getrandom(pool_ + filled, sizeof pool_ - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw exception();
        }
        filled += static_cast<std::size_t>(got);
    }
}

void CNewRandom::SeedWith(const unsigned char* pool)
{
    std::memcpy(pool_, pool, sizeof pool_);
}

void CNewRandom::GetRandomBytes(unsigned char* out, std::size_t count)
{
    unsigned char digest[Sha256DigestLength];
    while (count > 0) {
        ++counter_;
        const unsigned char counterBytes[4] = {
            static_cast<unsigned char>(counter_ >> 24), static_cast<unsigned char>(counter_ >> 16),
            static_cast<unsigned char>(counter_ >> 8), static_cast<unsigned char>(counter_)};
        Sha256Context context;
        Sha256Init(context);
        Sha256Update(pool_, sizeof pool_, context);
        Sha256Update(counterBytes, sizeof counterBytes, context);
        Sha256Final(digest, context);
        // The unused rest of a digest is dropped: 40 bytes take 32 from one digest and 8 from the
        // next, and the following call starts with a fresh counter value.
        const std::size_t piece = std::min(count, sizeof digest);
        std::memcpy(out, digest, piece);
        out += piece;
        count -= piece;
    }
    OPENSSL_cleanse(digest, sizeof digest);
}

void CNewRandom::Wipe(unsigned char* buffer, std::size_t length)
{
    // This advances the counter, so a wipe changes the bytes drawn after it.
    GetRandomBytes(buffer, length);
    OPENSSL_cleanse(buffer, length);
}

}  // namespace Plugins
}  // namespace Sonvia
