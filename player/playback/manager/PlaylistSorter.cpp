/*
 * Runs the steps of a PlaylistSortJob one after another on the calling thread, leaving short lists
 * and empty key lists untouched.
 */
#include "manager/PlaylistSorter.h"

#include "manager/PlaylistSortJob.h"
#include "model/Playlist.h"

namespace Sonvia::Services {

void PlaylistSorter::Sort(Playlist& playlist, const std::vector<int>& keys, bool ascending)
{
    if (playlist.GetEntries().size() < 2 || keys.empty())
        return;
    PlaylistSortJob job(playlist, keys, ascending);
    job.Run();
    job.Apply(playlist);
}

}  // namespace Sonvia::Services
