/*
 * Computes a SHA-256 digest through one OpenSSL context: the constructor starts it, Add feeds it
 * in order, and FinishHex ends it, after which the object takes no more data. A failed OpenSSL
 * step throws std::runtime_error. NormalizeHex needs no object and brings a written digest into
 * the form FinishHex returns, so the two can be compared as plain strings.
 */
#include "Sha256.h"

#include <openssl/evp.h>

#include <cctype>
#include <stdexcept>

namespace sonvia::installer {

void Sha256::ContextDeleter::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() : mContext(EVP_MD_CTX_new())
{
    if (!mContext || EVP_DigestInit_ex(mContext.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::Add(const void* data, size_t size)
{
    if (EVP_DigestUpdate(mContext.get(), data, size) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

std::string Sha256::FinishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(mContext.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 failed");
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xa5 becomes "a5", and 32 bytes become 64 digits.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0f];
    }
    return hex;
}

std::optional<std::string> Sha256::NormalizeHex(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos || last - first + 1 != 64)
        return std::nullopt;
    std::string hex;
    for (size_t i = first; i <= last; ++i) {
        // The character functions accept no negative values, which a plain char can hold.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c))
            return std::nullopt;
        hex += static_cast<char>(std::tolower(c));
    }
    return hex;
}

} // namespace sonvia::installer
