/*
 * Turns the text of a public key into its raw bytes and checks a detached Ed25519 signature with
 * OpenSSL's EVP interface. The bytes ParsePublicKey yields are what Verify takes as its key.
 * Neither keeps any state, and bad input gives a plain false without saying which check failed.
 */
#include "PluginSignature.h"

#include <openssl/evp.h>

#include <cwctype>
#include <memory>

namespace Sonvia::Services {
namespace {

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

}  // namespace

const wchar_t* const PluginSignature::PublicKeySetting = L"PluginPublicKey";

bool PluginSignature::ParsePublicKey(const std::wstring& text, std::string& key)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first])))
        ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])))
        --last;
    // With exactly 64 characters left, the loop below can read text[i + 1] without leaving the
    // range.
    if (last - first != 2 * KeyBytes)
        return false;
    std::string bytes;
    for (size_t i = first; i < last; i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The pair "4f" gives 4 * 16 + 15 = 79.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    // Assigned only here, so a refused text leaves the caller's key as it was.
    key = bytes;
    return true;
}

bool PluginSignature::Verify(const std::string& data, const std::string& signature, const std::string& key)
{
    if (signature.size() != SignatureBytes || key.size() != KeyBytes)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                    key.size()),
        &EVP_PKEY_free);
    if (!publicKey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 hashes the message itself.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    // Ed25519 is verified in one call over the whole data. Only 1 means a match; a mismatch and an
    // error both become false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

}  // namespace Sonvia::Services
