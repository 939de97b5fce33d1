#pragma once

#include <string>
#include <vector>

namespace Sonvia::Services {

// What text commands and "sns://" links reach outside player/core: playback
// and Echoverse packages. The service catalog implements it
// over whatever services the core currently holds; every operation does
// nothing (or answers "nothing") while the service it needs is missing.
class ICommandHost {
public:
    virtual ~ICommandHost() {}

    // Playlist manager.
    virtual bool IsPlaying() = 0;
    // Plays the current entry of the active playlist (the first playable one
    // when none is current).
    virtual void PlayCurrentEntry() = 0;
    // Plays a file or address outside the playlists.
    virtual void PlayFile(const std::wstring& location) = 0;
    virtual int GetActivePlaylistId() = 0;
    // Adds the locations to the playlist; the position of the first entry
    // added, -1 when nothing was added.
    virtual int AddLocations(int playlistId, const std::vector<std::wstring>& locations) = 0;
    virtual void PlayEntry(int playlistId, int index) = 0;

    // Echoverse manager: loads a package, read away from the GUI thread; one
    // that cannot be read is told then.
    virtual void LoadSkin(const std::wstring& path) = 0;
    // The user's own package files, given to the program (never one a page or
    // a link names). An Echoverse is copied into the skins folder (a copy of
    // that name there is used), loaded and listed; its path there, empty when
    // no copy could be made. An unreadable one is told by the loading.
    virtual std::wstring OpenSkinFile(const std::wstring& path) = 0;
    // An add-on package is installed away from the GUI thread and becomes a
    // playlist, made active and played once it is in (unless the user chose
    // something to play meanwhile); what fails is told then.
    virtual void InstallPackageFile(const std::wstring& path) = 0;
};

}  // namespace Sonvia::Services
