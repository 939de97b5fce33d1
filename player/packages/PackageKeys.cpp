/*
 * Turns two hexadecimal settings into key bytes. FromSettings does the parsing for every way in:
 * Defaults gives it an empty lookup, and Current gives it the installed lookup or else one that
 * reads the core configuration. Nothing is cached, so each call of Current parses the settings
 * anew. The installed lookup is shared between threads under a mutex, and key bytes and setting
 * text are wiped after use.
 */
#include "PackageKeys.h"

#include "PackageError.h"
#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "settings/PropertyCollection.h"
#include "settings/PropertyMap.h"

#include <openssl/crypto.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace Sonvia {
namespace IO {

const wchar_t* const PackageKeys::ConstantSetting = L"PackageKeyConstant";
const wchar_t* const PackageKeys::LegacySetting = L"LegacyPackageKey";
const wchar_t* const PackageKeys::DefaultConstant = L"5c0e8d1a6b3f4e2d7a9c0b1e8f2d4a6c3e5b7d9f1a2c4e6b8d0f2a4c6e8b0d2f";
const wchar_t* const PackageKeys::DefaultLegacy = L"e1c3a5f7092b4d6f8d1e3c5a7b9f0e2d";

namespace {

// Guards the pointer below, not the calls made through it.
std::mutex lookupMutex;
std::shared_ptr<const PackageKeys::SettingLookup> installedLookup;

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

// Exactly 2 * length hexadecimal digits into `out`; false for anything else.
bool ParseHex(const std::wstring& text, unsigned char* out, std::size_t length)
{
    // Checked first, so that index 2 * i + 1 below stays inside the text.
    if (text.size() != 2 * length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            // Earlier pairs may already be stored, so the whole output is wiped rather than left
            // half filled.
            OPENSSL_cleanse(out, length);
            return false;
        }
        // The first digit of a pair is the high half: "7f" gives 7 * 16 + 15 = 127.
        out[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

void ParseSetting(const PackageKeys::SettingLookup& lookup, const wchar_t* key, const wchar_t* fallback,
                  unsigned char* out, std::size_t length)
{
    // An empty std::function would throw when called, so it is tested and counts as an absent
    // setting.
    std::wstring value = lookup ? lookup(key) : std::wstring();
    if (value.empty())
        value = fallback;
    const bool parsed = ParseHex(value, out, length);
    // Wiped before the throw below, so the text is cleared on both paths; the message names the
    // key and the expected digits, not the value.
    OPENSSL_cleanse(&value[0], value.size() * sizeof(wchar_t));
    if (!parsed)
        ThrowPackageError(L"The setting \"" + std::wstring(key) + L"\" must be " + std::to_wstring(2 * length)
                          + L" hexadecimal digits.");
}

}  // namespace

PackageKeys::PackageKeys()
{
    std::memset(constant_, 0, sizeof constant_);
    std::memset(legacy_, 0, sizeof legacy_);
}

PackageKeys::PackageKeys(const PackageKeys& other)
{
    std::memcpy(constant_, other.constant_, sizeof constant_);
    std::memcpy(legacy_, other.legacy_, sizeof legacy_);
}

PackageKeys& PackageKeys::operator=(const PackageKeys& other)
{
    std::memcpy(constant_, other.constant_, sizeof constant_);
    std::memcpy(legacy_, other.legacy_, sizeof legacy_);
    return *this;
}

PackageKeys::~PackageKeys()
{
    // A plain memset just before the object ends could be optimized away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(constant_, sizeof constant_);
    OPENSSL_cleanse(legacy_, sizeof legacy_);
}

PackageKeys PackageKeys::FromSettings(const SettingLookup& lookup)
{
    // If either setting throws, this object's destructor wipes what was parsed so far.
    PackageKeys keys;
    ParseSetting(lookup, ConstantSetting, DefaultConstant, keys.constant_, ConstantLength);
    ParseSetting(lookup, LegacySetting, DefaultLegacy, keys.legacy_, LegacyLength);
    return keys;
}

PackageKeys PackageKeys::Defaults()
{
    return FromSettings(SettingLookup());
}

void PackageKeys::SetSettingLookup(SettingLookup lookup)
{
    // An empty function becomes a null pointer, which Current takes as nothing installed.
    auto installed = lookup ? std::make_shared<const SettingLookup>(std::move(lookup)) : nullptr;
    std::lock_guard<std::mutex> lock(lookupMutex);
    installedLookup = std::move(installed);
}

PackageKeys PackageKeys::Current()
{
    std::shared_ptr<const SettingLookup> lookup;
    {
        std::lock_guard<std::mutex> lock(lookupMutex);
        // The copy keeps the lookup alive if another thread replaces it meanwhile. It is called
        // after the lock is released, so a lookup may itself call SetSettingLookup without a
        // deadlock.
        lookup = installedLookup;
    }
    if (lookup)
        return FromSettings(*lookup);
    return FromSettings([](const std::wstring& key) {
        Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
        return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                        : std::wstring();
    });
}

}  // namespace IO
}  // namespace Sonvia
