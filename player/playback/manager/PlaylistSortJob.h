#pragma once

#include "model/PlaylistItem.h"

#include <memory>
#include <string>
#include <vector>

namespace Sonvia::Services {

class CSQLiteDataTable;
class Playlist;

// A sort of a playlist's entries in three steps, so that the order can be
// found away from the GUI thread: the job takes what the keys need of the
// playlist (its row table, shared, and the entries' own values for the keys
// the table does not hold), finds the order on any thread, and puts the
// entries in that order on the GUI thread when the playlist still holds the
// same entries in the same order. Keys and their comparison: PlaylistSorter.
//
// The entries are moved into storage made by Run, and the playlist takes
// that storage whole: the GUI thread only moves each entry once. The old
// storage, left with moved-from entries, stays with the job (TakeSpare) so
// that its caller can free it on another thread.
class PlaylistSortJob {
public:
    // GUI thread.
    PlaylistSortJob(Playlist& playlist, const std::vector<int>& keys, bool ascending);
    ~PlaylistSortJob();
    PlaylistSortJob(const PlaylistSortJob&) = delete;
    PlaylistSortJob& operator=(const PlaylistSortJob&) = delete;

    // Any thread, once: finds the order and makes the storage for it. When
    // it throws (no memory for the storage), Apply changes nothing.
    void Run();
    // GUI thread, once, after Run: false (nothing changed) when the
    // playlist's entries are no longer those the job was made from.
    bool Apply(Playlist& playlist);
    // After Apply: the playlist's old storage (moved-from entries), to be
    // freed wherever suits the caller.
    std::vector<PlaylistItem> TakeSpare();
    // After a successful Apply: the new position of the entry marked as
    // playing; -1 when none is.
    int GetCurrentPosition() const { return mCurrentPosition; }

    const std::vector<int>& GetKeys() const { return mKeys; }
    bool IsAscending() const { return mAscending; }

private:
    struct Snapshot;
    std::vector<int> mKeys;
    bool mAscending;
    std::unique_ptr<Snapshot> mSnapshot;
    // Positions before the sort, in the new order.
    std::vector<size_t> mOrder;
    // Default entries to move the playlist's into; after Apply, the old ones.
    std::vector<PlaylistItem> mSorted;
    int mCurrentPosition = -1;
};

}  // namespace Sonvia::Services
