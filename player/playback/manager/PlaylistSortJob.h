#pragma once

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
class PlaylistSortJob {
public:
    // GUI thread.
    PlaylistSortJob(Playlist& playlist, const std::vector<int>& keys, bool ascending);
    ~PlaylistSortJob();
    PlaylistSortJob(const PlaylistSortJob&) = delete;
    PlaylistSortJob& operator=(const PlaylistSortJob&) = delete;

    // Any thread, once: finds the order.
    void Run();
    // GUI thread, after Run: false (nothing changed) when the playlist's
    // entries are no longer those the job was made from.
    bool Apply(Playlist& playlist);

    const std::vector<int>& GetKeys() const { return mKeys; }
    bool IsAscending() const { return mAscending; }

private:
    struct Snapshot;
    std::vector<int> mKeys;
    bool mAscending;
    std::unique_ptr<Snapshot> mSnapshot;
    // Positions before the sort, in the new order.
    std::vector<size_t> mOrder;
};

}  // namespace Sonvia::Services
