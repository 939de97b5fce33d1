#pragma once

#include "CipherError.h"

#include <cstddef>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace Sonvia {
namespace Plugins {

// A running SHA-256 computation (OpenSSL underneath). Init, any number of
// updates of any size, then Final. Its state is wiped when it ends.
class Sha256Context {
public:
    Sha256Context();
    ~Sha256Context();
    Sha256Context(const Sha256Context&) = delete;
    Sha256Context& operator=(const Sha256Context&) = delete;

    EVP_MD_CTX* Handle() const { return handle_; }

private:
    EVP_MD_CTX* handle_;
};

constexpr std::size_t Sha256DigestLength = 32;

void Sha256Init(Sha256Context& context);
void Sha256Update(const unsigned char* data, std::size_t length, Sha256Context& context);
void Sha256Final(unsigned char digest[Sha256DigestLength], Sha256Context& context);

// The 32-byte SHA-256 digest of `a` followed by `b`, written to `out`; returns 1.
int DeriveKey(const unsigned char* a, std::size_t aLength, const unsigned char* b, std::size_t bLength,
              unsigned char* out);

}  // namespace Plugins
}  // namespace Sonvia
