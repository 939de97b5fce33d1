#include "PackageManifest.h"
#include "serialization/SerializationHelper.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using Sonvia::SerializationHelper;
using Sonvia::IO::PackageManifest;
using Sonvia::Standins::Playlist;

namespace {

Playlist* PlaylistOf(const char* xml)
{
    TiXmlDocument document;
    document.Parse(xml);
    auto* playlist = new Playlist;
    playlist->FromXml(document.RootElement());
    return playlist;
}

}  // namespace

TEST(PackageManifestTest, NameAndIdentityRoundTripAndTheVersionReadsOne)
{
    std::unique_ptr<Playlist> playlist(PlaylistOf("<Playlist name=\"Road\"><Item id=\"1\"/></Playlist>"));
    PackageManifest written;
    written.name = L"Road trip \u00e9 & co";
    written.version = 5;
    written.SetPlaylist(playlist.get());
    std::wstring text;
    SerializationHelper().SaveToString(text, written);
    EXPECT_EQ(text, L"<PackageManifest version=\"5\" name=\"Road trip \u00e9 &amp; co\" id=\"" + written.identity.ToString()
                        + L"\"><Playlist name=\"Road\"><Item id=\"1\" /></Playlist></PackageManifest>");

    PackageManifest read;
    const std::wstring fresh = read.identity.ToString();
    SerializationHelper().LoadFromString(text, read);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.identity.ToString(), written.identity.ToString());
    EXPECT_NE(fresh, written.identity.ToString());
    EXPECT_EQ(read.version, 1);
    ASSERT_NE(read.GetPlaylist(), nullptr);
    EXPECT_TRUE(read.OwnsPlaylist());
    EXPECT_STREQ(read.GetPlaylist()->GetElement()->Attribute("name"), "Road");
    EXPECT_FALSE(written.OwnsPlaylist());
}

TEST(PackageManifestTest, OwnedPlaylistsAreDeletedAndLentOnesKept)
{
    const int before = Playlist::Destroyed();
    Playlist lent;
    {
        PackageManifest manifest;
        SerializationHelper().LoadFromString(L"<PackageManifest version=\"1\" name=\"a\" id=\"\"><P/></PackageManifest>",
                                             manifest);
        ASSERT_TRUE(manifest.OwnsPlaylist());
        manifest.SetPlaylist(&lent);  // deletes the one it read
        EXPECT_EQ(Playlist::Destroyed(), before + 1);
        EXPECT_FALSE(manifest.OwnsPlaylist());
    }
    EXPECT_EQ(Playlist::Destroyed(), before + 1);  // the lent one lives on
    {
        PackageManifest manifest;
        SerializationHelper().LoadFromString(L"<PackageManifest name=\"a\"><P/></PackageManifest>", manifest);
    }
    EXPECT_EQ(Playlist::Destroyed(), before + 2);
}

TEST(PackageManifestTest, MissingPartsKeepWhatWasThere)
{
    PackageManifest manifest;
    const std::wstring identity = manifest.identity.ToString();
    EXPECT_EQ(identity.size(), 36u);
    for (const wchar_t* text : {L"<Other name=\"x\"/>", L"not xml", L"<PackageManifest id=\"not-a-guid\"/>"}) {
        SerializationHelper().LoadFromString(text, manifest);
        EXPECT_EQ(manifest.identity.ToString(), identity) << text;
        EXPECT_EQ(manifest.GetPlaylist(), nullptr);
    }
    EXPECT_EQ(manifest.name, L"");
}
