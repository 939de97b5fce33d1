#pragma once

#include "CppSQLite3Query.h"
#include "CppSQLite3Table.h"
#include "IBase.h"
#include "IMediaObject.h"
#include "MetaMap.h"

#include <vector>

#include <wx/dynarray.h>
#include <wx/string.h>

namespace Sonvia::API
{

// The media library as the program uses it. Operations marked "session" use
// the prepared statements and need an open session (LibrarySession); without
// one they throw CppSQLite3Exception. Lookups answer -1 for "not found".
class ILibrary : public IBase
{
public:
    static constexpr int InterfaceId = 21;

    int GetInterfaceId() override { return InterfaceId; }
    IBase* QueryInterface(int id) override { return id == InterfaceId || id == 0 ? this : nullptr; }

    virtual void BeginSession() = 0;
    virtual void EndSession() = 0;
    virtual int GetOrAddAlbumId(const wxString& name) = 0;                         // session
    virtual int GetOrAddArtistId(const wxString& name) = 0;                        // session
    virtual int GetOrAddGenreId(const wxString& name) = 0;                         // session
    virtual int CreatePlaylist(const wxString& name) = 0;
    virtual int CreateITunesPlaylist(const wxString& name, long iTunesPlaylistId) = 0;
    virtual int AddSong(const wxString& location, MetaMap& record, bool addToLibrary) = 0;  // session
    virtual int AddSkin(const wxString& location, const wxString& referrer) = 0;   // session
    virtual int AppendPlaylistEntry(int playlistId, int songId, int skinId) = 0;   // session
    virtual int AppendITunesTrack(int playlistId, long iTunesTrackId) = 0;         // session
    virtual void DeletePlaylist(int playlistId) = 0;
    virtual void DeleteITunesPlaylist(long iTunesPlaylistId) = 0;
    virtual void DeleteSong(int songId) = 0;
    virtual void DeleteSkin(int skinId) = 0;                                       // session
    virtual int FindSongId(const wxString& location, bool alreadyNormal) = 0;      // session
    virtual int FindSkinId(const wxString& location) = 0;                          // session
    virtual wxString GetSkinName(const wxString& location) = 0;                    // session
    virtual int FindAlbumId(const wxString& name) = 0;                             // session
    virtual int FindArtistId(const wxString& name) = 0;                            // session
    virtual int FindGenreId(const wxString& name) = 0;                             // session
    virtual bool UpdateSong(const wxString& location, MetaMap& record) = 0;        // session
    virtual void ReplacePlaylistSkin(int oldSkinId, int newSkinId) = 0;            // session
    virtual void SetSkinShared(int skinId, int shared) = 0;                        // session
    virtual void SetPlayIndexes(const std::vector<int>& entryIds, int firstIndex, bool upwards) = 0;  // session
    virtual void RenamePlaylist(int playlistId, const wxString& name) = 0;
    virtual void SetPlaylistEntrySkin(int entryId, int skinId) = 0;
    virtual void Initialize() = 0;
    virtual void Close() = 0;
    virtual const char* GetName() = 0;
    virtual IMetadata* CreateMetadata() = 0;
    virtual IMediaObject* GetMediaObject(int songId) = 0;
    virtual IMediaObject* FindMediaObject(const char* location) = 0;
    virtual IMediaObject* AddMediaObject(IMetadata* record) = 0;
    virtual wxString GetSkinReferrer(const wxString& location) = 0;                // session
    virtual wxString GetSkinAuthor(const wxString& location) = 0;                  // session
    virtual bool IsSkinShared(const wxString& location) = 0;                       // session
    virtual int FindReferrerId(const wxString& location) = 0;                      // session
    virtual int GetOrAddReferrerId(const wxString& location) = 0;                  // session
    virtual CppSQLite3Table GetSongTable() = 0;
    virtual CppSQLite3Table GetSkinTable() = 0;
    virtual CppSQLite3Query QuerySkins() = 0;
    virtual CppSQLite3Table GetPlaylistTable() = 0;
    virtual CppSQLite3Table GetPlaylistEntryTable(int playlistId) = 0;
    virtual std::vector<wxString> GetPlaylistViewColumns() = 0;
    virtual int GetOrAddSkinId(MetaMap& record) = 0;                               // session
    virtual int GetMaxPlayIndex(int playlistId) = 0;
    virtual void RemoveSongFromPlaylists(int songId) = 0;
    virtual void RemoveSongFromOtherPlaylists(int songId, const wxArrayInt* keep, wxArrayInt& touched) = 0;
    virtual void DeletePlaylistEntry(int entryId) = 0;
    virtual void ClearPlaylist(int playlistId) = 0;
    virtual void CompactPlayIndexes(int playlistId) = 0;                           // session
    virtual bool IsSongModified(const wxString& location, const MetaMap& record) = 0;  // session
    virtual void DeleteRow(const wxString& table, long id) = 0;
    virtual void GetColumnDescriptors() = 0;
};

} // namespace Sonvia::API
