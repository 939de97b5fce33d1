#pragma once

#include <string>

namespace Sonvia::Services {

// The playlist files the engine service takes the first entry of when asked
// to play one. Implemented by the owner of the playlist formats.
class PlaylistFileReader {
public:
    virtual ~PlaylistFileReader();

    // True when a format is registered for the extension (as written, no dot;
    // "M3U" is not "m3u").
    virtual bool IsPlaylistExtension(const std::wstring& extension) = 0;
    // Reads the playlist file (a local copy is fetched first for an internet
    // location); false when it holds no entry, else the first entry's
    // location (empty when the entry has none).
    virtual bool ReadFirstEntry(const std::wstring& path, std::wstring& location) = 0;
};

}  // namespace Sonvia::Services
