#pragma once

#include "api/IPlaylistSerializer.h"
#include "formats/PlaylistEntryLocations.h"
#include "formats/PlaylistFileServices.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia::Services {

// The playlist file formats by extension (without regard to case: "MIX.M3U"
// is an M3U list), and what the program does with playlist files: read one
// into entry records, write a playlist as XSPF, and find the song a playlist
// file plays. The engine service owns one and offers these operations; one
// thread.
class PlaylistSerializerRegistry {
public:
    static constexpr const wchar_t* NoValidEntryMessage = L"Could not find a valid entry in the playlist.";

    // Enters the serializer under its own extension, replacing one already there.
    void Register(std::unique_ptr<IPlaylistSerializer> serializer);
    // M3U (also as "m3u8"), PLS and XSPF.
    void RegisterStandardSerializers(const PlaylistFileServices& services);
    void Clear();

    IPlaylistSerializer* Find(const std::wstring& extension) const;
    bool IsPlaylistExtension(const std::wstring& extension) const { return Find(extension) != nullptr; }
    // Appends every registered extension (lower case), in registry (text) order.
    void GetPlaylistExtensions(std::vector<std::wstring>& out) const;

    // Reads the file with the serializer of its extension into entries (appended)
    // and header (fields the file does not give keep the caller's values).
    // Answers the number of entries in `entries` afterwards; with no serializer
    // for the extension nothing is read, and a file that does not open gives 0,
    // as does a web location (its fetched copy is read, never the address).
    // `problem` (when given) tells why nothing could be read: no reader, a
    // file that does not open, an XSPF document that is not well-formed or
    // is in an encoding that is not read, the lines of an M3U or PLS file
    // that were left out when no entry came of the others ("1 line was left
    // out, longer than 999 bytes").
    // `otherLocations` (when given) gets, beside each entry appended, the
    // further locations its XSPF track names (none for other formats).
    // `limits` keep the read to the entries wanted; `outcome` (when given)
    // tells what it left aside: how many entries were not read, or that the
    // stop flag ended it (its entries are then not the list's).
    int ReadPlaylistFile(const std::wstring& path, std::vector<API::MetaMap>& entries, PlaylistHeader& header,
                         std::wstring* problem = nullptr,
                         std::vector<std::vector<std::wstring>>* otherLocations = nullptr,
                         const PlaylistReadLimits& limits = PlaylistReadLimits(),
                         PlaylistReadOutcome* outcome = nullptr);

    // Writes the playlist as XSPF to path + ".xspf" (always appended; path is
    // changed to it), replacing the file only once the whole text is written.
    // Failures are logged, not reported.
    void SavePlaylistAsXspf(API::IPlaylist* playlist, std::wstring& path, const PlaylistHeader& header);

    // The first step of playing a location. A location whose extension names a
    // playlist format is replaced by the location of the playlist's first entry
    // that can be played (resolved as an import resolves it, a local file only
    // when it exists and `playable`, when given, accepts it; the list is read
    // no further); NoValidEntry when none can (the caller shows
    // NoValidEntryMessage and plays nothing; or, when `problem` (if given)
    // tells why the file read gave no entry at all, UnreadableMessage).
    // A remote playlist is read from the local copy fetchRemote makes of it,
    // which is removed once read (no fetchRemote: read as named); a copy that
    // could not be had tells no problem here.
    enum class PlayableLocation { NotPlaylist, FirstEntry, NoValidEntry };
    PlayableLocation TakeFirstPlaylistEntry(std::wstring& location,
                                            const std::function<std::wstring(const std::wstring&)>& fetchRemote,
                                            const PlaylistEntryLocations::AudioCheck& playable = {},
                                            std::wstring* problem = nullptr);

    // "The playlist "<location>" could not be read: <problem>.", as the user
    // is told why a list gave nothing.
    static std::wstring UnreadableMessage(const std::wstring& location, const std::wstring& problem);

    // The extension of a path's file name, as the registry looks it up; of a
    // web location's path ("m3u" of ".../mix.m3u?token=..."), never of its query.
    static std::wstring ExtensionOf(const std::wstring& path);

private:
    std::map<std::wstring, std::unique_ptr<IPlaylistSerializer>> mSerializers;
};

}  // namespace Sonvia::Services
