#pragma once

#include "Song.h"
#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"
#include "helpers/Version.h"

#include <map>
#include <string>
#include <vector>

class TiXmlDocument;

namespace Sonvia {
namespace IO {

// What an Echoverse is: its properties (name, author, identity and the rest,
// by the names of ManifestNames), the songs it was made for, the custom visual
// components it uses, three lock flags, the room and intensity values and
// whether its scene shows video. Written as one line of XML:
// <manifest version="1.0.8.6"> the properties in key order, "songs", "components".
class SkinManifest : public API::ISerializable, public API::IXMLSerializable {
public:
    SkinManifest();
    ~SkinManifest() override;
    SkinManifest(const SkinManifest& other);
    SkinManifest& operator=(const SkinManifest& other);

    // Puts the flags and the two integers into the properties first, then
    // writes the whole document.
    void Serialize(std::ostream& out) override;
    // Reads a whole document; the flags and the two integers come from the
    // properties read (the integers from the engine when absent). A text that
    // is not a readable manifest leaves the manifest as it was constructed.
    void Deserialize(std::istream& in) override;
    // Reads a whole document as Deserialize does, but only one that is a
    // manifest: "" when read, else what is wrong with the text ("is no XML
    // document (...)"), the manifest then left in an unspecified state.
    // Without `askEngine` (as any thread but the GUI thread reads) the
    // integers absent keep their constructed values and the engine is not
    // asked: FillRoomFromEngine does it later.
    std::wstring ReadText(const std::wstring& text, bool askEngine = true);
    // The integers the properties do not give, from the engine (GUI thread).
    void FillRoomFromEngine();
    void ToXml(TiXmlNode* parent) override;
    // Reads the first "manifest" child of `parent`; nothing when there is none.
    void FromXml(TiXmlNode* parent) override;
    SONVIA_RESERVED_SLOTS

    void AddSong(const Song& song);
    int GetSongCount() const;
    Song GetSong(int index) const;
    void AddComponent(const std::wstring& component);
    const std::vector<std::wstring>& GetComponents() const { return components_; }
    const std::vector<Song>& GetSongs() const { return songs_; }
    void ClearSongs() { songs_.clear(); }
    void ClearComponents() { components_.clear(); }

    // The format this program writes, "1.0.8.6".
    static const Version& GetFormatVersion();
    // The version the manifest was read with (the current one until read).
    const Version& GetReadVersion() const { return formatVersion_; }

    // The room presets and intensities the engine and the room panel know.
    static constexpr int LowestRoomValue = 1;
    static constexpr int HighestRoomValue = 3;
    // Brings the room and intensity values into that range (a package may
    // carry any number there).
    void KeepRoomInRange();

    std::map<std::wstring, std::wstring> properties;
    bool audioLock = false;
    bool visualLock = false;
    bool motionLock = false;
    int roomValue = 1;
    int intensityValue = 2;
    bool containsVideo = false;

private:
    // The flags and the two integers from the document's properties (the
    // integers from the engine when absent); no document leaves the rest as constructed.
    void Apply(TiXmlDocument* document, bool askEngine = true);

    std::vector<Song> songs_;
    std::vector<std::wstring> components_;
    Version formatVersion_;
};

}  // namespace IO
}  // namespace Sonvia
