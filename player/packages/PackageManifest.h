#pragma once

#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"
#include "helpers/Guid.h"

#include <functional>
#include <string>

namespace Sonvia {
namespace IO {

// The manifest of an add-on package ("manifest.xml" of an "sna" file): its
// name, identity and format number, and the playlist it carries, as
// <PackageManifest version="1" name="..." id="..."> around the playlist's XML.
// The playlist is the playback side's; the manifest sees it as XML only and
// makes new ones through the factory it is given.
class PackageManifest : public API::ISerializable, public API::IXMLSerializable {
public:
    using PlaylistFactory = std::function<API::IXMLSerializable*()>;

    // Without a factory, a manifest reads no playlist.
    explicit PackageManifest(PlaylistFactory makePlaylist = nullptr);
    ~PackageManifest() override;
    PackageManifest(const PackageManifest&) = delete;
    PackageManifest& operator=(const PackageManifest&) = delete;

    // Uses the playlist without owning it; an owned one held before is deleted.
    void SetPlaylist(API::IXMLSerializable* playlist);
    API::IXMLSerializable* GetPlaylist() const { return playlist_; }
    bool OwnsPlaylist() const { return ownsPlaylist_; }

    void Serialize(std::ostream& out) override;
    // A text without a readable "PackageManifest" element changes nothing.
    void Deserialize(std::istream& in) override;
    void ToXml(TiXmlNode* parent) override;
    // Reads name and identity, and a new playlist (owned by the manifest)
    // from the element's first child. The version is not read.
    void FromXml(TiXmlNode* parent) override;
    SONVIA_RESERVED_SLOTS

    std::wstring name;
    int version = 1;
    Guid identity;

private:
    void DropPlaylist();

    PlaylistFactory makePlaylist_;
    bool ownsPlaylist_ = false;
    API::IXMLSerializable* playlist_ = nullptr;
};

}  // namespace IO
}  // namespace Sonvia
