#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Sonvia {
namespace IO {

// The two keys of the package container, from the application settings:
// "PackageKeyConstant" (64 hexadecimal digits; SHA-256 of it and a file's salt
// is that file's key) and "LegacyPackageKey" (32 hexadecimal digits; the key
// of version 1 files). Files written by other copies of the program depend on
// the default values. The key bytes are wiped when an object ends; neither the
// keys nor anything derived from them is ever logged or put in a message.
class PackageKeys {
public:
    static const wchar_t* const ConstantSetting;
    static const wchar_t* const LegacySetting;
    static const wchar_t* const DefaultConstant;
    static const wchar_t* const DefaultLegacy;
    static constexpr std::size_t ConstantLength = 32;
    static constexpr std::size_t LegacyLength = 16;

    // Reads a setting's value by key, "" when the setting is absent.
    using SettingLookup = std::function<std::wstring(const std::wstring& key)>;

    // Parses both settings strictly: an absent (or empty) value means the
    // default; anything else must be exactly the right number of hexadecimal
    // digits, or an Exception names the setting (never its value).
    static PackageKeys FromSettings(const SettingLookup& lookup);
    static PackageKeys Defaults();

    // The program's containers read the core configuration's "appSettings"
    // (the defaults hold while there is none); a lookup installed here takes
    // its place, and a null one gives it back.
    static void SetSettingLookup(SettingLookup lookup);
    // The keys as the settings give them now.
    static PackageKeys Current();

    PackageKeys(const PackageKeys& other);
    PackageKeys& operator=(const PackageKeys& other);
    ~PackageKeys();

    const unsigned char* Constant() const { return constant_; }
    const unsigned char* Legacy() const { return legacy_; }

private:
    PackageKeys();

    unsigned char constant_[ConstantLength];
    unsigned char legacy_[LegacyLength];
};

}  // namespace IO
}  // namespace Sonvia
