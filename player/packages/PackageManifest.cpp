/*
 * Writes and reads the manifest element with its attributes and an optional playlist nested in it.
 * The playlist is handled through its XML interface only, and reading gets a new one from the
 * factory given at construction. A flag records whether the current playlist is owned, and
 * DropPlaylist acts on it whenever the playlist is replaced or the manifest ends.
 */
#include "PackageManifest.h"

#include "XmlText.h"
#include "helpers/Utf8Text.h"

#include <tinyxml.h>

#include <memory>

namespace Sonvia {
namespace IO {

PackageManifest::PackageManifest(PlaylistFactory makePlaylist) : makePlaylist_(std::move(makePlaylist))
{
    // A new manifest has an identity at once; FromXml parses over it only when the id attribute is
    // not empty.
    identity.Generate();
}

PackageManifest::~PackageManifest()
{
    DropPlaylist();
}

void PackageManifest::DropPlaylist()
{
    // Only a playlist made in FromXml is deleted; one given to SetPlaylist stays the caller's and
    // must outlive its use here.
    if (ownsPlaylist_)
        delete playlist_;
    playlist_ = nullptr;
    ownsPlaylist_ = false;
}

void PackageManifest::SetPlaylist(API::IXMLSerializable* playlist)
{
    // Without this, setting an owned playlist again would delete it and then store the dead
    // pointer.
    if (playlist == playlist_)
        return;
    DropPlaylist();
    playlist_ = playlist;
}

void PackageManifest::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    XmlText::WriteDocument(out, document);
}

void PackageManifest::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    if (XmlText::ReadDocument(in, document))
        FromXml(&document);
}

void PackageManifest::ToXml(TiXmlNode* parent)
{
    TiXmlElement* manifest = XmlText::AppendElement(parent, L"PackageManifest");
    manifest->SetAttribute("version", std::to_string(version).c_str());
    manifest->SetAttribute("name", Helpers::ToUtf8(name).c_str());
    manifest->SetAttribute("id", Helpers::ToUtf8(identity.GetText()).c_str());
    if (playlist_ != nullptr)
        playlist_->ToXml(manifest);
}

void PackageManifest::FromXml(TiXmlNode* parent)
{
    TiXmlElement* manifest = XmlText::FirstChildElement(parent, L"PackageManifest");
    if (manifest == nullptr)
        return;
    name = XmlText::Attribute(manifest, "name");
    const std::wstring id = XmlText::Attribute(manifest, "id");
    if (!id.empty())
        identity.Parse(id.c_str());
    // A manifest without a playlist element reads without a playlist.
    TiXmlElement* element = manifest->FirstChildElement();
    if (element != nullptr && makePlaylist_) {
        // The new playlist is held here until it has been read, so if FromXml throws it is freed
        // and the old one stays in place.
        std::unique_ptr<API::IXMLSerializable> playlist(makePlaylist_());
        if (!playlist)
            return;
        playlist->FromXml(element);
        DropPlaylist();
        playlist_ = playlist.release();
        ownsPlaylist_ = true;
    }
}

}  // namespace IO
}  // namespace Sonvia
