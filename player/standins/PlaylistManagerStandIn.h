#pragma once

#include "api/ICommandGroup.h"
#include "api/IService.h"
#include "events/EventArgs.h"
#include "events/SnEvent.h"

#include <string>
#include <vector>

namespace Sonvia::API {
class IPlaylistItemEx;
}

namespace Sonvia::StandIns {

// An entry of a playlist changed; `flag` says what.
class PlaylistItemEventArgs : public EventArgs {
public:
    PlaylistItemEventArgs(int playlistId, int index, int flag) : playlistId(playlistId), index(index), flag(flag) {}
    int playlistId;
    int index;
    int flag;
};

// Holds the playlist manager's place ("Queue Manager") until the real one
// exists: nothing plays, nothing is added (AddLocations answers -1), and
// group "qm" executes nothing.
class PlaylistManagerStandIn : public API::IService, public Services::ICommandGroup {
public:
    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Queue Manager"; }

    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override;
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) override;

    bool IsPlaying() { return false; }
    void PlayCurrentEntry(int, int) {}
    void PlayFile(const std::wstring& location, int, int);
    int AddLocations(int playlistId, const std::vector<std::wstring>& locations, int readTags);
    void PlayEntry(int, int, int) {}
    // The library playlist.
    int GetActivePlaylistId() const { return -2; }
    // Nothing plays and no playlist is cached: no entries.
    API::IPlaylistItemEx* GetCurrentItem() { return nullptr; }
    API::IPlaylistItemEx* GetItemAt(int, int) { return nullptr; }

    // Fired (not marshalled) when an entry of a cached playlist changes.
    SnEvent UpdatePlaylistItem;

    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::StandIns
