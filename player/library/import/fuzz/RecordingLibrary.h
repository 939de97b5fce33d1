#pragma once

#include "ILibrary.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Sonvia::Testing
{

// A library in memory that keeps what an importer writes (songs by location,
// their records, playlists with their iTunes ids and entries) and counts the
// breaches of what the database would refuse: a song without a location or a
// name, an entry in a playlist that does not exist.
class RecordingLibrary : public API::ILibrary
{
public:
    struct Song
    {
        int id;
        API::MetaMap record;
    };
    struct Playlist
    {
        std::wstring name;
        long iTunesId;
        std::vector<int> songs;
    };

    void BeginSession() override {}
    void EndSession() override {}
    int GetOrAddAlbumId(const std::wstring&) override { return 1; }
    int GetOrAddArtistId(const std::wstring&) override { return 1; }
    int GetOrAddGenreId(const std::wstring&) override { return 1; }
    int CreatePlaylist(const std::wstring& name) override;
    int CreateITunesPlaylist(const std::wstring& name, long iTunesPlaylistId) override;
    int AddSong(const std::wstring& location, API::MetaMap& record, bool addToLibrary) override;
    int AddSkin(const std::wstring&, const std::wstring&) override { return -1; }
    int AppendPlaylistEntry(int playlistId, int songId, int skinId) override;
    int AppendITunesTrack(int playlistId, long iTunesTrackId) override;
    void DeletePlaylist(int playlistId) override { mPlaylists.erase(playlistId); }
    void DeleteITunesPlaylist(long iTunesPlaylistId) override;
    void DeleteSong(int) override {}
    void DeleteSkin(int) override {}
    int FindSongId(const std::wstring& location, bool alreadyNormal) override;
    int FindSkinId(const std::wstring&) override { return -1; }
    std::wstring GetSkinName(const std::wstring&) override { return {}; }
    int FindAlbumId(const std::wstring&) override { return -1; }
    int FindArtistId(const std::wstring&) override { return -1; }
    int FindGenreId(const std::wstring&) override { return -1; }
    bool UpdateSong(const std::wstring& location, API::MetaMap& record) override;
    void ReplacePlaylistSkin(int, int) override {}
    void SetSkinShared(int, int) override {}
    void SetPlayIndexes(const std::vector<int>&, int, bool) override {}
    void RenamePlaylist(int, const std::wstring&) override {}
    void SetPlaylistEntrySkin(int, int) override {}
    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Recording Library"; }
    API::IMetadata* CreateMetadata() override { return nullptr; }
    API::IMediaObject* GetMediaObject(int) override { return nullptr; }
    API::IMediaObject* FindMediaObject(const char*) override { return nullptr; }
    API::IMediaObject* AddMediaObject(API::IMetadata*) override { return nullptr; }
    std::wstring GetSkinReferrer(const std::wstring&) override { return {}; }
    std::wstring GetSkinAuthor(const std::wstring&) override { return {}; }
    bool IsSkinShared(const std::wstring&) override { return false; }
    int FindReferrerId(const std::wstring&) override { return -1; }
    int GetOrAddReferrerId(const std::wstring&) override { return 1; }
    CppSQLite3Table GetSongTable() override { return {}; }
    CppSQLite3Table GetSkinTable() override { return {}; }
    CppSQLite3Query QuerySkins() override { return {}; }
    CppSQLite3Table GetPlaylistTable() override { return {}; }
    CppSQLite3Table GetPlaylistEntryTable(int) override { return {}; }
    std::vector<std::wstring> GetPlaylistViewColumns() override { return {}; }
    int GetOrAddSkinId(API::MetaMap&) override { return -1; }
    int GetMaxPlayIndex(int) override { return -1; }
    void RemoveSongFromPlaylists(int) override {}
    void RemoveSongFromOtherPlaylists(int, const std::vector<int>*, std::vector<int>&) override {}
    void DeletePlaylistEntry(int) override {}
    void ClearPlaylist(int) override {}
    void CompactPlayIndexes(int) override {}
    bool IsSongModified(const std::wstring&, const API::MetaMap&) override { return true; }
    void DeleteRow(const std::wstring&, long) override {}
    void GetColumnDescriptors() override {}
    SONVIA_RESERVED_SLOTS

    const std::map<std::wstring, Song>& Songs() const { return mSongs; }
    const std::map<int, Playlist>& Playlists() const { return mPlaylists; }
    std::vector<int> LibraryEntries() const { return mLibrary; }
    int Breaches() const { return mBreaches; }
    int Updates() const { return mUpdates; }

private:
    std::map<std::wstring, Song> mSongs;
    std::map<int, Playlist> mPlaylists;
    std::vector<int> mLibrary;
    int mNextSong = 1;
    int mNextPlaylist = 1;
    int mBreaches = 0;
    int mUpdates = 0;
};

} // namespace Sonvia::Testing
