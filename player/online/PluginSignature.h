#pragma once

#include <string>

namespace Sonvia::Services {

// The check a downloaded plug-in library passes before it is kept: an Ed25519
// signature over the whole file, published next to it (its address + ".sig",
// the 64 signature bytes as they are), verified against the public key of the
// "appSettings" key "PluginPublicKey" (the key's 32 bytes as 64 hexadecimal
// digits). Without a valid key nothing is accepted.
class PluginSignature {
public:
    static const wchar_t* const PublicKeySetting;  // "PluginPublicKey"
    static constexpr size_t SignatureBytes = 64;
    static constexpr size_t KeyBytes = 32;

    // The key's bytes from its text; false for anything but 64 hexadecimal
    // digits (blanks around them are ignored).
    static bool ParsePublicKey(const std::wstring& text, std::string& key);
    // True when `signature` is the key's signature of `data`.
    static bool Verify(const std::string& data, const std::string& signature, const std::string& key);
};

}  // namespace Sonvia::Services
