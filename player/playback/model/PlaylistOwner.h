#pragma once

#include "metadata/MetaMap.h"

#include <string>
#include <vector>

namespace Sonvia::API {
class ILibrary;
}

namespace Sonvia::Services {

class Playlist;
class PlaylistItem;

// What a playlist and its entries ask of the manager that loaded them: the
// library, the cache, and the editing operations their plug-in faces offer.
// The playlist manager implements it.
class PlaylistOwner {
public:
    virtual ~PlaylistOwner() = default;

    virtual API::ILibrary* GetLibrary() = 0;
    virtual std::wstring GetPlaylistName(int playlistId) = 0;
    virtual void RenamePlaylist(int playlistId, const std::wstring& name) = 0;
    virtual Playlist* ReloadPlaylist(int playlistId) = 0;
    // The entry of the cached playlist (loaded when absent), null outside it.
    virtual PlaylistItem* GetItemAt(int playlistId, int index) = 0;

    // Editing: a new song and entry at the end; the new entry's position or -1.
    virtual int AppendSong(int playlistId, API::MetaMap& metadata) = 0;
    virtual void RemoveEntries(int playlistId, const std::vector<int>& indexes, bool deleteSongs) = 0;
    virtual void RemoveAllEntries(int playlistId) = 0;
    virtual void ClearPlaylistEntries(int playlistId) = 0;
    virtual void DeletePlaylistAndSongs(int playlistId) = 0;
};

}  // namespace Sonvia::Services
