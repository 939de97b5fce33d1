#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Services {

class CSQLiteDataTable;
class Playlist;

// The search filter over a playlist's entries in three steps, so that the
// matching can run away from the GUI thread: the job takes what it needs of
// the playlist (its row table, shared, and the entries' own Echoverse
// names), tells on any thread which entries stay visible (title, artist,
// album or Echoverse name matching "*filter*", letter case ignored; an empty
// filter shows everything), and sets the entries' visible flags on the GUI
// thread when the playlist still holds the same entries in the same order.
class PlaylistFilterJob {
public:
    // GUI thread.
    PlaylistFilterJob(Playlist& playlist, const std::wstring& filter);
    ~PlaylistFilterJob();
    PlaylistFilterJob(const PlaylistFilterJob&) = delete;
    PlaylistFilterJob& operator=(const PlaylistFilterJob&) = delete;

    // Any thread, once. When it throws, Apply changes nothing.
    void Run();
    // GUI thread, once, after Run: false (nothing changed) when the entries
    // are no longer those the job was made from.
    bool Apply(Playlist& playlist);

    const std::wstring& GetFilter() const { return mFilter; }

private:
    std::wstring mFilter;
    std::shared_ptr<const CSQLiteDataTable> mRows;
    std::vector<int> mTableRows;
    std::vector<int> mEntryIds;
    // The entries' own Echoverse names with their positions, in order; most
    // entries have none.
    std::vector<std::pair<size_t, std::wstring>> mSkinNames;
    std::vector<char> mVisible;
};

}  // namespace Sonvia::Services
