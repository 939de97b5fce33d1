#pragma once

#include "api/IPlaylistSerializer.h"
#include "api/IXMLSerializable.h"
#include "formats/PlaylistFileServices.h"
#include "formats/PlaylistReadQuota.h"

#include <string>
#include <vector>

class TiXmlElement;

namespace Sonvia::API {
class IPlaylistItemEx;
}

namespace Sonvia::Services {

// XSPF playlists, read and written. Reading takes the header and every track
// with a location (resolved against the xml:base around it, else as
// written): the first location is the entry's, the track's others are kept
// beside it in their order; writing shares a playlist online, so it writes only the entries
// others can reach (remote, unprotected), with their Echoverse keys. A
// document is parsed a few tracks at a time (XspfOutline), as far as the read
// needs: the tracks after its limit are counted from their markup, not
// parsed, so only a fault in the markup itself refuses the document there.
class SpiffSerializer : public IPlaylistSerializer, public API::IXMLSerializable {
public:
    static constexpr const char* Namespace = "http://xspf.org/ns/0/";
    // Larger documents are refused before parsing: the parsed tree costs
    // several times the file's size.
    static constexpr std::size_t MaxDocumentBytes = 64u << 20;

    explicit SpiffSerializer(PlaylistFileServices services = {});

    static constexpr std::size_t TracksPerPart = 64;

    void Serialize(std::ostream& out) override;
    PlaylistReadOutcome Read(std::istream& in, const PlaylistReadLimits& limits) override;
    void SetHeader(const PlaylistHeader& header) override { mHeader = header; }
    void GetHeader(PlaylistHeader& out) override { out = mHeader; }
    void SetPlaylist(API::IPlaylist* playlist) override { mPlaylist = playlist; }
    std::vector<API::MetaMap>& GetEntries() override { return mEntries; }
    const char* GetExtension() override { return "xspf"; }

    // Why the last Deserialize read no playlist, as the user is told after
    // "could not be read: " (not well-formed, too large, in an encoding that
    // is not read, no "playlist" element); empty when it read one.
    const std::wstring& GetReadProblem() const { return mReadProblem; }
    // For each entry of the last Deserialize, its track's locations after
    // the first (none for most).
    std::vector<std::vector<std::wstring>>& GetOtherLocations() { return mOtherLocations; }

    // Appends the "playlist" element of the header and playlist set before.
    void ToXml(TiXmlNode* parent) override;
    // Reads the first child element of parent when it is a "playlist".
    void FromXml(TiXmlNode* parent) override;

    SONVIA_RESERVED_SLOTS

private:
    void ReadHeader(const TiXmlElement& playlist);
    void Refuse(const std::string& reason, bool encoding, const PlaylistHeader& before);
    // The entry of a track that names a location, when the quota takes it.
    void ReadTrack(const TiXmlElement& track, PlaylistReadQuota& quota);
    void WriteTrack(TiXmlElement& trackList, API::IPlaylistItemEx& item);

    PlaylistFileServices mServices;
    std::vector<API::MetaMap> mEntries;
    std::vector<std::vector<std::wstring>> mOtherLocations;
    std::wstring mReadProblem;
    API::IPlaylist* mPlaylist = nullptr;
    PlaylistHeader mHeader;
};

}  // namespace Sonvia::Services
