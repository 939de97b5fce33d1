/*
 * Lets callers work with songs, skins, playlists and the names they refer to through integer row
 * ids, without writing SQL. A location or name is turned into an id by a Find or GetOrAdd call,
 * and that id goes to the calls that link, change or delete rows. Table results are held in
 * memory, while QuerySkins hands out a live cursor. Library implements this over one connection
 * and belongs to one thread, so another thread needs a Library of its own.
 */
#pragma once

#include "CppSQLite3Query.h"
#include "CppSQLite3Table.h"
#include "api/IBase.h"
#include "IMediaObject.h"
#include "metadata/MetaMap.h"

#include <vector>

#include <string>

namespace Sonvia::API
{

// The media library as the program uses it. Operations marked "session" use
// the prepared statements and need an open session (LibrarySession); without
// one they throw CppSQLite3Exception. Lookups answer -1 for "not found".
class ILibrary : public IBase
{
public:
    SONVIA_INTERFACE(IID_ILibrary, IBase)

    virtual void BeginSession() = 0;
    // Library counts sessions: after two begins, one end leaves the statements compiled. When
    // compiling fails, BeginSession has already taken its count back before it throws, so that
    // begin needs no matching end.
    virtual void EndSession() = 0;
    virtual int GetOrAddAlbumId(const std::wstring& name) = 0;                         // session
    // Library's lookup ignores ASCII letter case: with "Abba" stored, "ABBA" finds the same row.
    virtual int GetOrAddArtistId(const std::wstring& name) = 0;                        // session
    virtual int GetOrAddGenreId(const std::wstring& name) = 0;                         // session
    virtual int CreatePlaylist(const std::wstring& name) = 0;
    virtual int CreateITunesPlaylist(const std::wstring& name, long iTunesPlaylistId) = 0;
    virtual int AddSong(const std::wstring& location, MetaMap& record, bool addToLibrary) = 0;  // session
    virtual int AddSkin(const std::wstring& location, const std::wstring& referrer) = 0;   // session
    virtual int AppendPlaylistEntry(int playlistId, int songId, int skinId) = 0;   // session
    // The track id is not a song id; Library's prepared lookup finds the song through its
    // ITUNES_TRACK_ID column.
    virtual int AppendITunesTrack(int playlistId, long iTunesTrackId) = 0;         // session
    virtual void DeletePlaylist(int playlistId) = 0;
    virtual void DeleteITunesPlaylist(long iTunesPlaylistId) = 0;
    virtual void DeleteSong(int songId) = 0;
    virtual void DeleteSkin(int skinId) = 0;                                       // session
    virtual int FindSongId(const std::wstring& location, bool alreadyNormal) = 0;      // session
    virtual int FindSkinId(const std::wstring& location) = 0;                          // session
    virtual std::wstring GetSkinName(const std::wstring& location) = 0;                    // session
    virtual int FindAlbumId(const std::wstring& name) = 0;                             // session
    virtual int FindArtistId(const std::wstring& name) = 0;                            // session
    virtual int FindGenreId(const std::wstring& name) = 0;                             // session
    virtual bool UpdateSong(const std::wstring& location, MetaMap& record) = 0;        // session
    // Library's statement for this has no playlist condition, so it changes matching entries in
    // every playlist.
    virtual void ReplacePlaylistSkin(int oldSkinId, int newSkinId) = 0;            // session
    virtual void SetSkinShared(int skinId, int shared) = 0;                        // session
    virtual void SetPlayIndexes(const std::vector<int>& entryIds, int firstIndex, bool upwards) = 0;  // session
    virtual void RenamePlaylist(int playlistId, const std::wstring& name) = 0;
    virtual void SetPlaylistEntrySkin(int entryId, int skinId) = 0;
    virtual void Initialize() = 0;
    // End the session first: Library's Close does not finalize the prepared statements, and SQLite
    // counts them as still using the connection.
    virtual void Close() = 0;
    virtual const char* GetName() = 0;
    // IMediaDatabase declares this and the three media object calls too, and Library serves both
    // interfaces with one override each, so their signatures must stay the same in both.
    virtual IMetadata* CreateMetadata() = 0;
    virtual IMediaObject* GetMediaObject(int songId) = 0;
    virtual IMediaObject* FindMediaObject(const char* location) = 0;
    virtual IMediaObject* AddMediaObject(IMetadata* record) = 0;
    virtual std::wstring GetSkinReferrer(const std::wstring& location) = 0;                // session
    virtual std::wstring GetSkinAuthor(const std::wstring& location) = 0;                  // session
    virtual bool IsSkinShared(const std::wstring& location) = 0;                       // session
    virtual int FindReferrerId(const std::wstring& location) = 0;                      // session
    virtual int GetOrAddReferrerId(const std::wstring& location) = 0;                  // session
    virtual CppSQLite3Table GetSongTable() = 0;
    virtual CppSQLite3Table GetSkinTable() = 0;
    // The cursor holds an unfinished statement on the connection, so finalize it before Close.
    virtual CppSQLite3Query QuerySkins() = 0;
    virtual CppSQLite3Table GetPlaylistTable() = 0;
    virtual CppSQLite3Table GetPlaylistEntryTable(int playlistId) = 0;
    virtual std::vector<std::wstring> GetPlaylistViewColumns() = 0;
    virtual int GetOrAddSkinId(MetaMap& record) = 0;                               // session
    virtual int GetMaxPlayIndex(int playlistId) = 0;
    virtual void RemoveSongFromPlaylists(int songId) = 0;
    virtual void RemoveSongFromOtherPlaylists(int songId, const std::vector<int>* keep, std::vector<int>& touched) = 0;
    virtual void DeletePlaylistEntry(int entryId) = 0;
    virtual void ClearPlaylist(int playlistId) = 0;
    virtual void CompactPlayIndexes(int playlistId) = 0;                           // session
    virtual bool IsSongModified(const std::wstring& location, const MetaMap& record) = 0;  // session
    // Library accepts only SONG, PLAYLIST and PLAYLIST_ENTRY. It returns silently for another name
    // and also when the delete fails, so a normal return does not prove that a row went.
    virtual void DeleteRow(const std::wstring& table, long id) = 0;
    // Gives nothing back: the first call fills the column table that Library offers through its
    // static GetColumnTable.
    virtual void GetColumnDescriptors() = 0;
};

} // namespace Sonvia::API
