#pragma once

#include "InstanceChannel.h"
#include "InstanceLock.h"

#include <string>
#include <vector>

namespace Sonvia::UI {

// One running player per user. The first start takes the instance lock
// (an InstanceLock, which ends with its holder) in the user's private runtime
// folder and serves an InstanceChannel beside it; a later start hands its
// arguments over that channel and ends. The player takes them once Open is
// called (its main window is up); until then a later start waits, also
// while the player has the lock and does not serve yet (as long as for a
// player that says it is still starting). Nothing a killed run left stops
// or splits later starts; a live player's lock is never taken.
class PlayerInstance {
public:
    static constexpr const char* LockName = "instance.lock";
    static constexpr const char* SocketName = "instance.socket";
    // Between two attempts to reach it.
    static constexpr int RetryMilliseconds = 50;

    enum class Claim {
        First,       // this process is the player; the channel is served
        HandedOver,  // a running player took the arguments
        Alone,       // no private folder or lock: this process runs on its own
        Failed,      // a running player did not take them (see the note)
        Stopped      // the stop descriptor became readable first; nothing was handed over
    };

    PlayerInstance();
    // Release().
    ~PlayerInstance();
    PlayerInstance(const PlayerInstance&) = delete;
    PlayerInstance& operator=(const PlayerInstance&) = delete;

    // Becomes the player, or hands `arguments` (UTF-8) to the one running
    // as `sending` says (how long, what ends the wait early). `receiver`
    // gets the arguments of later starts, on a thread of the channel, and
    // `served` its notes about requests it did not carry out. `note` says
    // what went wrong for Alone, Failed and Stopped.
    Claim Take(const std::vector<std::string>& arguments, InstanceChannel::Receiver receiver, std::string& note,
               const InstanceChannel::SendOptions& sending = {}, InstanceChannel::Note served = nullptr);
    // Later starts' requests are taken from now on, while `taking` holds.
    void Open(InstanceChannel::Taking taking = nullptr);
    // The channel is closed and the lock given back: a later start, also
    // one that waits for Open, becomes the player.
    void Release();
    // Later starts that wait for Open.
    size_t WaitingRequests() const { return mChannel.WaitingRequests(); }
    // Later starts turned away while it served as many as it does at once.
    size_t TurnedAway() const { return mChannel.TurnedAway(); }

    // "$XDG_RUNTIME_DIR/SONVIA" when that folder is the user's, else
    // "$TMPDIR/sonvia-<uid>" (or under /tmp): made with mode 0700 when
    // missing; refused when it is a link, someone else's, or its mode
    // cannot be made 0700. Empty (with the reason) when neither serves.
    static std::string PrivateFolder(std::string& error);

private:
    std::string mFolder;
    InstanceLock mLock;
    InstanceChannel mChannel;
};

}  // namespace Sonvia::UI
