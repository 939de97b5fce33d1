#pragma once

#include "events/EventArgs.h"

namespace Sonvia::Services {

// Arguments of the playlist manager's events: which playlist, and which entry
// (-1: the whole playlist).
class QueueEventArgs : public EventArgs {
public:
    QueueEventArgs(int playlistId, int index, int flag = 1) : mIndex(index), mPlaylistId(playlistId), mFlag(flag) {}

    int GetIndex() const { return mIndex; }
    int GetPlaylistId() const { return mPlaylistId; }
    int GetFlag() const { return mFlag; }

private:
    int mIndex;
    int mPlaylistId;
    int mFlag;
};

}  // namespace Sonvia::Services
