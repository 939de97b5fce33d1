/*
 * Saves and loads package manifests as XML text, with attention to who owns the playlist inside. A
 * manifest creates a playlist through the function given to its constructor when it reads one, and
 * deletes it later; a playlist set from outside is only lent. ElementPlaylist counts its own
 * destructions so that tests can follow this. Further tests use the real playlist class and texts
 * that must change nothing.
 */
#include "PackageManifest.h"
#include "model/Playlist.h"
#include "serialization/SerializationHelper.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

using Sonvia::SerializationHelper;
using Sonvia::API::IXMLSerializable;
using Sonvia::IO::PackageManifest;

namespace {

// A playlist as far as the manifest sees one: it keeps the element it read,
// writes it back, and counts its ends.
class ElementPlaylist : public IXMLSerializable {
public:
    // The counter may be null; otherwise it must outlive the playlist, whose destructor writes to
    // it.
    explicit ElementPlaylist(int* ended = nullptr) : ended_(ended) {}
    ~ElementPlaylist() override
    {
        if (ended_ != nullptr)
            ++*ended_;
    }
    void ToXml(TiXmlNode* parent) override
    {
        // TinyXML inserts a copy, so the element stays owned here and can be written again. Before
        // anything has been read, nothing is written.
        if (element_)
            parent->InsertEndChild(*element_);
    }
    // The node belongs to its document and goes with it, so a copy is kept. The node must be an
    // element, as the result of ToElement is used unchecked.
    void FromXml(TiXmlNode* node) override { element_.reset(static_cast<TiXmlElement*>(node->ToElement()->Clone())); }
    SONVIA_RESERVED_SLOTS

    std::unique_ptr<TiXmlElement> element_;

private:
    int* ended_;
};

}  // namespace

TEST(PackageManifestTest, NameAndIdentityRoundTripAndTheVersionReadsOne)
{
    TiXmlDocument source;
    source.Parse("<Playlist name=\"Road\"><Item id=\"1\"/></Playlist>");
    ElementPlaylist playlist;
    playlist.FromXml(source.RootElement());
    PackageManifest written;
    written.name = L"Road trip \u00e9 & co";
    written.version = 5;
    written.SetPlaylist(&playlist);
    std::wstring text;
    SerializationHelper().SaveToString(text, written);
    // The ampersand is escaped while the accented letter stays as it is, and the whole text is one
    // line without a declaration.
    EXPECT_EQ(text, L"<PackageManifest version=\"5\" name=\"Road trip \u00e9 &amp; co\" id=\"" + written.identity.GetText()
                        + L"\"><Playlist name=\"Road\"><Item id=\"1\" /></Playlist></PackageManifest>");

    PackageManifest read([] { return new ElementPlaylist; });
    // A new manifest already has an identity of its own; it is kept to show that reading replaced
    // it.
    const std::wstring fresh = read.identity.GetText();
    SerializationHelper().LoadFromString(text, read);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.identity.GetText(), written.identity.GetText());
    EXPECT_NE(fresh, written.identity.GetText());
    // The 5 in the text is not taken over: a manifest that was read has version 1.
    EXPECT_EQ(read.version, 1);
    ASSERT_NE(read.GetPlaylist(), nullptr);
    EXPECT_TRUE(read.OwnsPlaylist());
    EXPECT_STREQ(static_cast<ElementPlaylist*>(read.GetPlaylist())->element_->Attribute("name"), "Road");
    EXPECT_FALSE(written.OwnsPlaylist());
}

TEST(PackageManifestTest, OwnedPlaylistsAreDeletedAndLentOnesKept)
{
    int ended = 0;
    // The lent playlist is declared outside the block so that it outlives the manifest pointing to
    // it.
    ElementPlaylist lent;
    {
        PackageManifest manifest([&ended] { return new ElementPlaylist(&ended); });
        SerializationHelper().LoadFromString(L"<PackageManifest version=\"1\" name=\"a\" id=\"\"><P/></PackageManifest>",
                                             manifest);
        ASSERT_TRUE(manifest.OwnsPlaylist());
        manifest.SetPlaylist(&lent);  // deletes the one it read
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(manifest.OwnsPlaylist());
    }
    EXPECT_EQ(ended, 1);  // the lent one lives on
    {
        PackageManifest manifest([&ended] { return new ElementPlaylist(&ended); });
        SerializationHelper().LoadFromString(L"<PackageManifest name=\"a\"><P/></PackageManifest>", manifest);
        SerializationHelper().LoadFromString(L"<PackageManifest name=\"b\"><P/></PackageManifest>", manifest);
        EXPECT_EQ(ended, 2);  // the second read replaced the first playlist
    }
    // One from the first block, one replaced by the second read and one deleted with its manifest
    // make three.
    EXPECT_EQ(ended, 3);
}

TEST(PackageManifestTest, ThePlaybackPlaylistTravelsInside)
{
    PackageManifest read([] { return new Sonvia::Services::Playlist; });
    SerializationHelper().LoadFromString(
        L"<PackageManifest version=\"1\" name=\"n\" id=\"\"><mPlaylist><item/><item/></mPlaylist></PackageManifest>", read);
    // The cast gives null if the manifest holds some other class, which the next line stops at.
    auto* playlist = dynamic_cast<Sonvia::Services::Playlist*>(read.GetPlaylist());
    ASSERT_NE(playlist, nullptr);
    EXPECT_EQ(playlist->GetItemCount(), 2);

    // Declared before the manifest, it is destroyed after it, so the lent pointer never dangles.
    Sonvia::Services::Playlist empty;
    PackageManifest written;
    written.SetPlaylist(&empty);
    std::wstring text;
    SerializationHelper().SaveToString(text, written);
    // An empty playlist still leaves its element in the text.
    EXPECT_NE(text.find(L"<mPlaylist />"), std::wstring::npos);
}

TEST(PackageManifestTest, MissingPartsKeepWhatWasThere)
{
    PackageManifest manifest([] { return new ElementPlaylist; });
    const std::wstring identity = manifest.identity.GetText();
    // A GUID of 32 digits and four hyphens, without braces, is 36 characters long.
    EXPECT_EQ(identity.size(), 36u);
    // The texts have a wrong root, no XML at all and a malformed identity. One manifest goes
    // through all three, so a change made by any of them would show.
    for (const wchar_t* text : {L"<Other name=\"x\"/>", L"not xml", L"<PackageManifest id=\"not-a-guid\"/>"}) {
        SerializationHelper().LoadFromString(text, manifest);
        EXPECT_EQ(manifest.identity.GetText(), identity) << text;
        EXPECT_EQ(manifest.GetPlaylist(), nullptr);
    }
    // The name "x" stood under a foreign root and must not have been taken.
    EXPECT_EQ(manifest.name, L"");
}
