// The names of playlist packages: what passes as one file name, the folder a
// package's name gives, and names kept apart.
#include "manager/PackageNames.h"

#include <gtest/gtest.h>

namespace Sonvia::Services {
namespace {

TEST(PackageNames, OnlyOnePlainFileNamePasses)
{
    // Only "." and ".." as whole names are refused, so three dots, or two inside a name, pass, and
    // a drive letter counts as plain text.
    for (const wchar_t* name : {L"song.mp3", L".hidden", L"...", L"a..b", L"C:song.mp3", L"song (2).wav"})
        EXPECT_TRUE(PackageNames::IsSingleName(name)) << name;
    // The last name gives its length, 3, since a literal read up to its NUL would be just "x", a
    // good name.
    for (const std::wstring& name : {std::wstring(), std::wstring(L"."), std::wstring(L".."), std::wstring(L"/abs.mp3"),
                                     std::wstring(L"sub/x.mp3"), std::wstring(L"../x"), std::wstring(L"..\\x.sns"),
                                     std::wstring(L"a\\b"), std::wstring(L"x\0y", 3)})
        EXPECT_FALSE(PackageNames::IsSingleName(name)) << name.size();
}

TEST(PackageNames, WebAddressesAndEchoverseEntries)
{
    // A web scheme without a host is an address that cannot be had, not a file.
    for (const wchar_t* location : {L"http://h/x.mp3", L"HTTPS://h/x", L"ftp://h/x", L"http:x"})
        EXPECT_TRUE(PackageNames::IsWebAddress(location)) << location;
    for (const wchar_t* location : {L"file:///x.mp3", L"/http://x", L"x.mp3", L"javascript:x"})
        EXPECT_FALSE(PackageNames::IsWebAddress(location)) << location;
    EXPECT_TRUE(PackageNames::IsSkinEntry(L"Loud.SNS"));
    EXPECT_TRUE(PackageNames::IsSkinEntry(L"a.sns"));
    // Something must stand before the extension, so the bare ".sns" is no entry.
    EXPECT_FALSE(PackageNames::IsSkinEntry(L".sns"));
    EXPECT_FALSE(PackageNames::IsSkinEntry(L"a.sna"));
    EXPECT_EQ(L"Look.sns", PackageNames::SkinEntryName(L"/x/Look.sns"));
    EXPECT_EQ(L"Look.SNS", PackageNames::SkinEntryName(L"/x/Look.SNS"));
    // Another extension is kept with ".sns" added behind it, while one that is already there stays
    // in its own letter case.
    EXPECT_EQ(L"Look.pkg.sns", PackageNames::SkinEntryName(L"/x/Look.pkg"));
    EXPECT_EQ(L"Look.sns", PackageNames::SkinEntryName(L"/x/Look"));
}

TEST(PackageNames, APackageNameBecomesOneFolder)
{
    // A slash or backslash becomes "_" and leading dots go, so "../evil" gives "_evil". When
    // nothing is left the folder is "Playlist"; dots at the end stay.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Road Trip", L"Road Trip"}, {L"../evil", L"_evil"},      {L"a/b\\c", L"a_b_c"},
        {L"...", L"Playlist"},        {L"", L"Playlist"},          {L".hidden", L"hidden"},
        {L"..", L"Playlist"},         {L"x..", L"x.."},
    };
    for (const auto& [name, folder] : cases)
        EXPECT_EQ(folder, PackageNames::FolderName(name)) << name;
}

TEST(PackageNames, NamesEqualButForAsciiCaseAreKeptApart)
{
    // The calls below build on each other: a name that Unique gives out counts as used from then
    // on, so their order decides the numbers.
    std::set<std::wstring> used{L"manifest.xml"};
    EXPECT_EQ(L"song.wav", PackageNames::Unique(L"song.wav", used));
    EXPECT_EQ(L"song (2).wav", PackageNames::Unique(L"song.wav", used));
    // Without regard to case, "song.wav" and "song (2).wav" are both taken, so 3 is the first free
    // number. The caller's own capitals are kept.
    EXPECT_EQ(L"SONG (3).wav", PackageNames::Unique(L"SONG.wav", used));
    EXPECT_EQ(L"Manifest (2).xml", PackageNames::Unique(L"Manifest.xml", used));
    EXPECT_EQ(L"noext.", PackageNames::Unique(L"noext.", used));
    // The number goes before the last dot, even when no extension follows it.
    EXPECT_EQ(L"noext (2).", PackageNames::Unique(L"noext.", used));
}

}  // namespace
}  // namespace Sonvia::Services
