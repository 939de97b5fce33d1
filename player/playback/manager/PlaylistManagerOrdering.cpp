// The playlist manager: sorting in memory, moving entries and keeping the
// stored play order in step.
#include "manager/PlaylistManager.h"

#include "manager/PlaylistFilterJob.h"
#include "manager/PlaylistSortJob.h"

#include "manager/PlaylistSorter.h"
#include "model/PlaylistViewColumn.h"

#include "Library.h"
#include "LibrarySession.h"

#include <algorithm>

namespace Sonvia::Services {

// Sorts in memory on the calling thread and records the keys and direction on the playlist.
// GetSortColumn, GetSortOrder and RenumberEntries later rely on that record. A playlist that is
// not loaded is left alone and no event is fired.
void PlaylistManager::SortPlaylist(int playlistId, const std::vector<int>& columns, bool ascending, bool notify)
{
    Playlist* playlist = FindLoadedPlaylist(playlistId);
    if (playlist == nullptr)
        return;
    // Works on a copy, so the keys stay the same even if the caller passed a reference to the
    // playlist's own list, which is replaced below.
    const std::vector<int> keys = columns;
    PlaylistSorter::Sort(*playlist, keys, ascending);
    playlist->SetSortColumns(keys);
    playlist->SetAscending(ascending);
    if (notify)
        Fire(UpdatePlaylist, playlistId, -1);
}

// First half of a sort in two steps. The job is built from the playlist as it is now, and
// FinishSort puts the result in. Returns null if the playlist is not loaded, so callers must test
// the result.
std::unique_ptr<PlaylistSortJob> PlaylistManager::PrepareSort(int playlistId, const std::vector<int>& columns,
                                                              bool ascending)
{
    Playlist* playlist = FindLoadedPlaylist(playlistId);
    if (playlist == nullptr)
        return nullptr;
    return std::make_unique<PlaylistSortJob>(*playlist, columns, ascending);
}

// Second half of PrepareSort. The playlist is looked up afresh, since it may no longer be loaded.
// When it is gone or the job declines to apply, the result is false, the recorded sort order stays
// and no event is fired.
bool PlaylistManager::FinishSort(int playlistId, PlaylistSortJob& job, bool notify)
{
    Playlist* playlist = FindLoadedPlaylist(playlistId);
    if (playlist == nullptr || !job.Apply(*playlist))
        return false;
    // Where the playing entry went, so that it is not searched for.
    if (playlist == mActivePlaylist && job.GetCurrentPosition() >= 0)
        mCurrentHint = job.GetCurrentPosition();
    // Recorded only after Apply succeeded, so that the keys describe the order the entries really
    // have.
    playlist->SetSortColumns(job.GetKeys());
    playlist->SetAscending(job.IsAscending());
    if (notify)
        Fire(UpdatePlaylist, playlistId, -1);
    return true;
}

std::unique_ptr<PlaylistFilterJob> PlaylistManager::PrepareFilter(int playlistId, const std::wstring& filter)
{
    return std::make_unique<PlaylistFilterJob>(Loaded(playlistId), filter);
}

bool PlaylistManager::FinishFilter(int playlistId, PlaylistFilterJob& job)
{
    Playlist* playlist = FindLoadedPlaylist(playlistId);
    if (playlist == nullptr)
        return false;
    // Counted before Apply changes which entries show, because AnnounceVisibleChange needs the old
    // number to compare with.
    const int visibleBefore = CountVisible(*playlist);
    if (!job.Apply(*playlist))
        return false;
    playlist->SetFilteredBy(job.GetFilter());
    AnnounceVisibleChange(*playlist, visibleBefore);
    return true;
}

void PlaylistManager::SortPlaylistByColumn(int playlistId, int column, bool ascending, bool notify)
{
    SortPlaylist(playlistId, std::vector<int>{column}, ascending, notify);
}

int PlaylistManager::GetSortColumn(int playlistId) const
{
    Playlist* playlist = FindLoadedPlaylist(playlistId);
    if (playlist == nullptr || playlist->GetSortColumns().empty())
        return PlaylistViewColumn::PLAY_INDEX;
    // The last key stands for the whole sort: with keys {4, 9} the answer is 9.
    return playlist->GetSortColumns().back();
}

void PlaylistManager::GetSortOrder(int playlistId, int& column, bool& ascending) const
{
    column = GetSortColumn(playlistId);
    Playlist* playlist = FindLoadedPlaylist(playlistId);
    // A playlist that is not loaded reads as ascending, which goes with the PLAY_INDEX that
    // GetSortColumn gives for it.
    ascending = playlist == nullptr || playlist->IsAscending();
}

// Gives the positions from..to, both included, new play indexes in memory and in the library. The
// bounds are clamped, so an empty playlist yields to = -1 and returns before anything is written.
void PlaylistManager::RenumberEntries(int playlistId, int from, int to)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    Playlist& playlist = Loaded(playlistId);
    std::vector<PlaylistItem>& entries = playlist.GetEntries();
    const int count = static_cast<int>(entries.size());
    from = std::max(from, 0);
    to = std::min(to, count - 1);
    if (from > to)
        return;
    const bool ascending = playlist.IsAscending();
    // In a descending list the top row has the highest index. With 10 entries and from = 2 the
    // first value is 10 - 2 - 1 = 7, and the following rows get 6, 5 and so on.
    const int first = ascending ? from : count - from - 1;
    int value = first;
    std::vector<int> entryIds;
    entryIds.reserve(static_cast<size_t>(to - from + 1));
    for (int position = from; position <= to; ++position) {
        PlaylistItem& entry = entries[static_cast<size_t>(position)];
        entryIds.push_back(entry.GetEntryId());
        entry.SetPlayIndex(value);
        value += ascending ? 1 : -1;
    }
    // The library receives only the first value and the direction, so entryIds must be in row
    // order for its numbers to match those set in the loop.
    library.SetPlayIndexes(entryIds, first, ascending);
}

void PlaylistManager::MoveEntries(int playlistId, const std::vector<int>& indexes, int target)
{
    Playlist& playlist = Loaded(playlistId);
    // A shuffled playlist does not stand in its play order, so renumbering by position would store
    // the shuffle.
    if (playlist.IsShuffled())
        return;
    std::vector<PlaylistItem>& entries = playlist.GetEntries();
    const int count = static_cast<int>(entries.size());
    // A target equal to count is allowed and means behind the last entry.
    target = std::clamp(target, 0, count);

    // The positions in ascending order, each once, inside the playlist.
    std::vector<int> moving;
    for (int index : indexes) {
        if (index >= 0 && index < count)
            moving.push_back(index);
    }
    std::sort(moving.begin(), moving.end());
    // std::unique drops only neighbouring duplicates, which is why the sort comes first.
    moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
    if (moving.empty())
        return;

    // The moved entries stand, in their order, where the entry at target stood.
    std::vector<bool> isMoving(entries.size(), false);
    for (int index : moving)
        isMoving[static_cast<size_t>(index)] = true;
    // Moving entries ahead of target leave gaps that close, so the insert position shifts left by
    // their number. With A B C D E F, moving {1, 4} and target 3, before is 1 and insertAt is 2,
    // which gives A C B E D F.
    const int before = static_cast<int>(std::lower_bound(moving.begin(), moving.end(), target) - moving.begin());
    const int insertAt = target - before;
    std::vector<PlaylistItem> staying;
    std::vector<PlaylistItem> moved;
    staying.reserve(entries.size() - moving.size());
    moved.reserve(moving.size());
    for (size_t position = 0; position < entries.size(); ++position)
        (isMoving[position] ? moved : staying).push_back(std::move(entries[position]));
    std::vector<PlaylistItem> arranged;
    arranged.reserve(entries.size());
    for (int position = 0; position < insertAt; ++position)
        arranged.push_back(std::move(staying[static_cast<size_t>(position)]));
    for (PlaylistItem& entry : moved)
        arranged.push_back(std::move(entry));
    for (size_t position = static_cast<size_t>(insertAt); position < staying.size(); ++position)
        arranged.push_back(std::move(staying[position]));
    entries.swap(arranged);

    // The stored index was a position in the old arrangement, so it is asked for again.
    if (playlistId == mActivePlaylistId)
        mCurrentIndex = GetCurrentIndex();

    const int first = moving.front();
    const int last = moving.back();
    // Only the stretch whose rows changed is renumbered. Moving {1, 4} to 3 touches rows 1 to 4,
    // while the rows before and after keep their numbers.
    if (first >= target)
        RenumberEntries(playlistId, target, last);
    else if (last > target)
        RenumberEntries(playlistId, first, last);
    else
        RenumberEntries(playlistId, first, target == count ? target - 1 : target);

    // Sorts without an event, since the one below covers the whole move. This also makes
    // PLAY_INDEX the recorded sort column and keeps the direction that RenumberEntries counted in.
    SortPlaylistByColumn(playlistId, PlaylistViewColumn::PLAY_INDEX, playlist.IsAscending(), false);
    Fire(UpdatePlaylist, playlistId, -1);
}

}  // namespace Sonvia::Services
