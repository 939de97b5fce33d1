/*
 * Carries a playlist id, a base address and a flag from the code that raises the event to its
 * handlers; all three are set at construction and only read afterwards.
 */
#pragma once

#include "events/EventArgs.h"

#include <string>

namespace Sonvia::Services {

// Arguments of the request to show an online playlist.
class PlaylistEventArgs : public EventArgs {
public:
    PlaylistEventArgs(int playlistId, std::wstring baseUrl, int flag)
        : mPlaylistId(playlistId), mBaseUrl(std::move(baseUrl)), mFlag(flag)
    {
    }

    int GetPlaylistId() const { return mPlaylistId; }
    const std::wstring& GetBaseUrl() const { return mBaseUrl; }
    int GetFlag() const { return mFlag; }

private:
    int mPlaylistId;
    std::wstring mBaseUrl;
    int mFlag;
};

}  // namespace Sonvia::Services
