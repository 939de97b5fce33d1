#pragma once

#include "api/IBase.h"

namespace Sonvia::API {

class IPlaylist;

// The playlists as plug-ins see them. Texts cross as NUL-terminated UTF-8;
// the playlists handed out belong to the manager.
class IPlaylistManager : public IBase {
public:
    SONVIA_INTERFACE(IID_IPlaylistManager, IBase)
    // A new playlist of that name; a key (may be null) is attached to it.
    virtual IPlaylist* OpenPlaylist(const char* name, const char* key) = 0;
    // A new playlist whose songs are its own (removing them deletes them from
    // the library unless another playlist holds them); null when none could be made.
    virtual IPlaylist* NewPlaylistInterface(const char* name, const char* key) = 0;
    // The playlist of that id, loaded when needed.
    virtual IPlaylist* GetPlaylistInterface(int id) = 0;
};

}  // namespace Sonvia::API
