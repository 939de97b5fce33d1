#pragma once

// iTunes library property lists written by the tests, in the structure the
// importer reads: a top-level dictionary with "Tracks" (a dictionary of track
// dictionaries by id) and then "Playlists" (an array of playlist dictionaries).
#include <string>
#include <vector>

namespace Sonvia::Testing
{

// One key and its value element: <key>key</key><type>text</type>, or
// <type/> for "true" and "false".
struct PlistField
{
    std::string key;
    std::string type;
    std::string text;
};

PlistField String(const std::string& key, const std::string& text);
PlistField Integer(const std::string& key, long value);
PlistField Date(const std::string& key, const std::string& text);
PlistField Flag(const std::string& key, bool value);

class PlistWriter
{
public:
    // Keys written before "Tracks" in the top-level dictionary (iTunes writes a handful).
    int keysBeforeTracks = 6;
    bool withPlaylists = true;

    // "Track ID" comes first, as iTunes writes it.
    void AddTrack(long id, const std::vector<PlistField>& fields);
    // fields follow the name ("Master", "Playlist ID", ...); items are track ids.
    void AddPlaylist(const std::string& name, const std::vector<PlistField>& fields, const std::vector<long>& items,
                     bool withItems = true);

    std::string Text() const;
    void Write(const std::string& path) const;

    static std::string Escape(const std::string& text);

private:
    std::string mTracks;
    std::string mPlaylists;
};

// A local file's location as iTunes writes it: "file://localhost" and the
// path with its bytes percent-escaped where URLs need it.
std::string FileUrl(const std::string& path);

} // namespace Sonvia::Testing
