/*
 * Checks how the two package keys are made from settings: by default, by override and by refusal.
 * Most tests pass a lookup straight to FromSettings, which leaves the program's state alone.
 * Current instead uses a lookup shared by the whole process, so a test that installs one must take
 * it out again. Keys are compared as lower-case hexadecimal text.
 */
#include "HexBytes.h"
#include "PackageErrorText.h"
#include "PackageKeys.h"

#include <gtest/gtest.h>

#include <map>

using Sonvia::IO::PackageKeys;

namespace {

// The returned function keeps its own copy of the map, so it can outlive the argument. A key that
// is not there gives an empty text, which counts as an absent setting.
PackageKeys::SettingLookup Settings(std::map<std::wstring, std::wstring> values)
{
    return [values](const std::wstring& key) {
        const auto found = values.find(key);
        return found != values.end() ? found->second : std::wstring();
    };
}

std::string ConstantHex(const PackageKeys& keys)
{
    // The key comes without its length, so the constant has to supply it; 32 bytes make 64 digits.
    return ToHex(keys.Constant(), PackageKeys::ConstantLength);
}

std::string LegacyHex(const PackageKeys& keys)
{
    return ToHex(keys.Legacy(), PackageKeys::LegacyLength);
}

}  // namespace

TEST(PackageKeysTest, AbsentSettingsGiveTheDefaults)
{
    const PackageKeys keys = PackageKeys::FromSettings(Settings({}));
    EXPECT_EQ(ConstantHex(keys), "5c0e8d1a6b3f4e2d7a9c0b1e8f2d4a6c3e5b7d9f1a2c4e6b8d0f2a4c6e8b0d2f");
    EXPECT_EQ(LegacyHex(keys), "e1c3a5f7092b4d6f8d1e3c5a7b9f0e2d");
    // This holds only while no lookup is installed.
    EXPECT_EQ(ConstantHex(PackageKeys::Current()), ConstantHex(keys));
}

TEST(PackageKeysTest, SettingsOverrideInEitherLetterCase)
{
    // The first value mixes both letter cases, and both spell the same bytes.
    const PackageKeys keys = PackageKeys::FromSettings(Settings({
        {L"PackageKeyConstant", L"00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff"},
        {L"LegacyPackageKey", L"FFEEDDCCBBAA99887766554433221100"},
    }));
    EXPECT_EQ(ConstantHex(keys), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    EXPECT_EQ(LegacyHex(keys), "ffeeddccbbaa99887766554433221100");

    PackageKeys::SetSettingLookup(Settings({{L"LegacyPackageKey", std::wstring(32, L'7')}}));
    EXPECT_EQ(LegacyHex(PackageKeys::Current()), std::string(32, '7'));
    // Without this the installed lookup would stay for later tests in the process; null brings the
    // defaults back.
    PackageKeys::SetSettingLookup(nullptr);
    EXPECT_EQ(LegacyHex(PackageKeys::Current()), "e1c3a5f7092b4d6f8d1e3c5a7b9f0e2d");
}

TEST(PackageKeysTest, MalformedValuesNameTheSettingAndNeverTheValue)
{
    const std::wstring good = L"5c0e8d1a6b3f4e2d7a9c0b1e8f2d4a6c3e5b7d9f1a2c4e6b8d0f2a4c6e8b0d2f";
    // The values are one digit short, one too long, or of the right length with a wrong character.
    // "0x" and 30 digits make 32 characters, so only the x is at fault; a leading space is not
    // skipped, nor is a line end at the close.
    const struct {
        const wchar_t* key;
        std::wstring value;
        const wchar_t* message;
    } cases[] = {
        {L"PackageKeyConstant", good.substr(0, 63), L"The setting \"PackageKeyConstant\" must be 64 hexadecimal digits."},
        {L"PackageKeyConstant", good + L"0", L"The setting \"PackageKeyConstant\" must be 64 hexadecimal digits."},
        {L"PackageKeyConstant", L"g" + good.substr(1), L"The setting \"PackageKeyConstant\" must be 64 hexadecimal digits."},
        {L"PackageKeyConstant", L" " + good.substr(1), L"The setting \"PackageKeyConstant\" must be 64 hexadecimal digits."},
        {L"LegacyPackageKey", L"0x" + std::wstring(30, L'a'), L"The setting \"LegacyPackageKey\" must be 32 hexadecimal digits."},
        {L"LegacyPackageKey", std::wstring(32, L'a') + L"\n", L"The setting \"LegacyPackageKey\" must be 32 hexadecimal digits."},
    };
    for (const auto& c : cases) {
        const std::wstring message = PackageErrorText([&] { PackageKeys::FromSettings(Settings({{c.key, c.value}})); });
        EXPECT_EQ(message, c.message);
        // Twenty characters from the third on are searched for, past the altered start, so even a
        // partly quoted value would be noticed.
        EXPECT_EQ(message.find(c.value.substr(2, 20)), std::wstring::npos);
    }
}
