#include "RecordingLibrary.h"

namespace Sonvia::Testing
{

int RecordingLibrary::CreatePlaylist(const std::wstring& name)
{
    mPlaylists[mNextPlaylist] = Playlist{name, 0, {}};
    return mNextPlaylist++;
}

int RecordingLibrary::CreateITunesPlaylist(const std::wstring& name, long iTunesPlaylistId)
{
    mPlaylists[mNextPlaylist] = Playlist{name, iTunesPlaylistId, {}};
    return mNextPlaylist++;
}

int RecordingLibrary::AddSong(const std::wstring& location, API::MetaMap& record, bool addToLibrary)
{
    const auto found = mSongs.find(location);
    if (found != mSongs.end())
        return found->second.id;
    if (location.empty() || record.find(API::NAME) == record.end())
        ++mBreaches;
    const int id = mNextSong++;
    mSongs[location] = Song{id, record};
    if (addToLibrary)
        mLibrary.push_back(id);
    return id;
}

int RecordingLibrary::AppendPlaylistEntry(int playlistId, int songId, int)
{
    const auto found = mPlaylists.find(playlistId);
    if (found == mPlaylists.end())
    {
        ++mBreaches;
        return -1;
    }
    found->second.songs.push_back(songId);
    return static_cast<int>(found->second.songs.size());
}

int RecordingLibrary::AppendITunesTrack(int playlistId, long iTunesTrackId)
{
    for (const auto& [location, song] : mSongs)
    {
        const auto id = song.record.find(API::ITUNES_TRACK_ID);
        if (id != song.record.end() && id->second == std::to_wstring(iTunesTrackId))
            return AppendPlaylistEntry(playlistId, song.id, 0);
    }
    return -1;
}

void RecordingLibrary::DeleteITunesPlaylist(long iTunesPlaylistId)
{
    for (auto playlist = mPlaylists.begin(); playlist != mPlaylists.end(); ++playlist)
    {
        if (playlist->second.iTunesId == iTunesPlaylistId)
        {
            mPlaylists.erase(playlist);
            return;
        }
    }
}

int RecordingLibrary::FindSongId(const std::wstring& location, bool)
{
    const auto found = mSongs.find(location);
    return found == mSongs.end() ? -1 : found->second.id;
}

bool RecordingLibrary::UpdateSong(const std::wstring& location, API::MetaMap& record)
{
    const auto found = mSongs.find(location);
    if (found == mSongs.end())
        return false;
    ++mUpdates;
    for (const auto& [key, value] : record)
        found->second.record[key] = value;
    return true;
}

} // namespace Sonvia::Testing
