/*
 * Computes SHA-256 through OpenSSL's EVP digest calls and turns a failed call into an exception,
 * so callers need not test results.
 */
#include "Sha256.h"

#include <openssl/evp.h>

namespace Sonvia {
namespace Plugins {

Sha256Context::Sha256Context() : handle_(EVP_MD_CTX_new())
{
    if (handle_ == nullptr)
        throw exception();
}

Sha256Context::~Sha256Context()
{
    EVP_MD_CTX_free(handle_);
}

void Sha256Init(Sha256Context& context)
{
    if (EVP_DigestInit_ex(context.Handle(), EVP_sha256(), nullptr) != 1)
        throw exception();
}

void Sha256Update(const unsigned char* data, std::size_t length, Sha256Context& context)
{
    // Empty data is skipped, so a null pointer with length 0 is fine.
    if (length != 0 && EVP_DigestUpdate(context.Handle(), data, length) != 1)
        throw exception();
}

void Sha256Final(unsigned char digest[Sha256DigestLength], Sha256Context& context)
{
    unsigned int written = 0;
    // After this the context needs a new Sha256Init before it takes more data.
    if (EVP_DigestFinal_ex(context.Handle(), digest, &written) != 1 || written != Sha256DigestLength)
        throw exception();
}

int DeriveKey(const unsigned char* a, std::size_t aLength, const unsigned char* b, std::size_t bLength,
              unsigned char* out)
{
    // Being a local, the context is freed also when one of the steps throws.
    Sha256Context context;
    Sha256Init(context);
    Sha256Update(a, aLength, context);
    Sha256Update(b, bLength, context);
    Sha256Final(out, context);
    return 1;
}

}  // namespace Plugins
}  // namespace Sonvia
