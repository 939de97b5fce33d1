#pragma once

#include "ColumnDescriptor.h"
#include "CppSQLite3DB.h"
#include "IMediaDatabase.h"
#include "ILibrary.h"
#include "IService.h"
#include "SkinPackageInfo.h"

#include <functional>
#include <map>
#include <vector>

namespace Sonvia::Services
{

// What the library asks of the rest of the program. Empty members fall back
// to: no package can be read, an empty download address, names kept as given,
// nothing logged.
struct LibraryServices
{
    SkinPackageReader readPackage;
    std::function<wxString()> skinDownloadUrl;
    std::function<wxString(const wxString&)> unescapeLocation;
    std::function<void(const wxString&)> logError;
    // How long an operation waits for the other connection's lock.
    int busyTimeoutMs = 60000;
};

// The media database service over one connection to "SONVIA.db". One object
// belongs to one thread; the import worker builds its own on the same file.
class Library : public API::ILibrary, public API::IService, public API::IMediaDatabase
{
public:
    explicit Library(const wxString& databasePath, LibraryServices services = {});
    ~Library() override;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // ILibrary (and IService, IMediaDatabase where they share a name).
    void BeginSession() override;
    void EndSession() override;
    int GetOrAddAlbumId(const wxString& name) override;
    int GetOrAddArtistId(const wxString& name) override;
    int GetOrAddGenreId(const wxString& name) override;
    int CreatePlaylist(const wxString& name) override;
    int CreateITunesPlaylist(const wxString& name, long iTunesPlaylistId) override;
    int AddSong(const wxString& location, API::MetaMap& record, bool addToLibrary) override;
    int AddSkin(const wxString& location, const wxString& referrer) override;
    int AppendPlaylistEntry(int playlistId, int songId, int skinId) override;
    int AppendITunesTrack(int playlistId, long iTunesTrackId) override;
    void DeletePlaylist(int playlistId) override;
    void DeleteITunesPlaylist(long iTunesPlaylistId) override;
    void DeleteSong(int songId) override;
    void DeleteSkin(int skinId) override;
    int FindSongId(const wxString& location, bool alreadyNormal) override;
    int FindSkinId(const wxString& location) override;
    wxString GetSkinName(const wxString& location) override;
    int FindAlbumId(const wxString& name) override;
    int FindArtistId(const wxString& name) override;
    int FindGenreId(const wxString& name) override;
    bool UpdateSong(const wxString& location, API::MetaMap& record) override;
    void ReplacePlaylistSkin(int oldSkinId, int newSkinId) override;
    void SetSkinShared(int skinId, int shared) override;
    void SetPlayIndexes(const std::vector<int>& entryIds, int firstIndex, bool upwards) override;
    void RenamePlaylist(int playlistId, const wxString& name) override;
    void SetPlaylistEntrySkin(int entryId, int skinId) override;
    void Initialize() override;
    void Close() override;
    const char* GetName() override;
    API::IMetadata* CreateMetadata() override;
    API::IMediaObject* GetMediaObject(int songId) override;
    API::IMediaObject* FindMediaObject(const char* location) override;
    API::IMediaObject* AddMediaObject(API::IMetadata* record) override;
    wxString GetSkinReferrer(const wxString& location) override;
    wxString GetSkinAuthor(const wxString& location) override;
    bool IsSkinShared(const wxString& location) override;
    int FindReferrerId(const wxString& location) override;
    int GetOrAddReferrerId(const wxString& location) override;
    CppSQLite3Table GetSongTable() override;
    CppSQLite3Table GetSkinTable() override;
    CppSQLite3Query QuerySkins() override;
    CppSQLite3Table GetPlaylistTable() override;
    CppSQLite3Table GetPlaylistEntryTable(int playlistId) override;
    std::vector<wxString> GetPlaylistViewColumns() override;
    int GetOrAddSkinId(API::MetaMap& record) override;
    int GetMaxPlayIndex(int playlistId) override;
    void RemoveSongFromPlaylists(int songId) override;
    void RemoveSongFromOtherPlaylists(int songId, const wxArrayInt* keep, wxArrayInt& touched) override;
    void DeletePlaylistEntry(int entryId) override;
    void ClearPlaylist(int playlistId) override;
    void CompactPlayIndexes(int playlistId) override;
    bool IsSongModified(const wxString& location, const API::MetaMap& record) override;
    void DeleteRow(const wxString& table, long id) override;
    void GetColumnDescriptors() override;

    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }

    // Members outside the interfaces.
    CppSQLite3Query QuerySongByLocation(const wxString& location);  // session
    wxString GetSongLocation(int songId);                           // session
    void SetSongProtected(int songId, int isProtected);             // session
    bool GetSongMetadata(const wxString& location, API::MetaMap& record);  // session
    wxString GetAlbumName(int albumId);
    wxString GetArtistName(int artistId);
    wxString GetGenreName(int genreId);
    wxString GetReferrerLocation(int referrerId);
    wxString GetPlaylistName(int playlistId);
    void GetPlaylistsWithSong(int songId, wxArrayInt& playlists);
    CppSQLite3Query QuerySkinByLocation(const wxString& location);  // session
    wxString GetSkinLocation(int skinId);                           // session
    void GetPlaylistsWithSkin(int skinId, wxArrayInt& playlists);

    // The SONG and SKIN column names in table order, read by Initialize.
    const std::vector<wxString>& GetSongColumns() const { return m_songColumns; }
    const std::vector<wxString>& GetSkinColumns() const { return m_skinColumns; }
    int GetSessionCount() const { return m_sessionCount; }
    // Every statement the connection runs from now on, with its values.
    void TraceStatements(std::function<void(const std::string&)> callback) { m_db.setTrace(std::move(callback)); }

    // The song list's columns by id, filled by the first GetColumnDescriptors.
    static const std::map<int, ColumnDescriptor>& GetColumnTable();
    // The text with every U+FFFF removed.
    static wxString CleanText(const wxString& text);

    void CreateSchema();

private:
    enum Statement
    {
        InsertAlbum,
        InsertArtist,
        InsertGenre,
        InsertReferrer,
        InsertSkin,
        SelectSongByLocation,
        SelectSkinByLocation,
        SelectSkinLocation,
        SelectSongLocation,
        FindAlbum,
        FindArtist,
        FindGenre,
        FindReferrer,
        FindSong,
        FindSkin,
        InsertPlaylistEntry,
        FindITunesTrack,
        DeleteSkinRow,
        UnpairSkin,
        ReplaceSkin,
        UpdatePlayIndex,
        UpdateSkinShared,
        UpdateSongProtected,
        StatementCount
    };

    CppSQLite3Statement& Prepared(Statement which) { return m_statements[which]; }
    int FindNameId(Statement find, const wxString& text);
    int GetOrAddNameId(Statement find, Statement insert, const wxString& text);
    wxString GetNameById(const char* sqlFormat, int id);
    void CreateSchemaStatements();
    void PrepareRecord(API::MetaMap& record, bool referrerDefaultsToZero);
    int ReadVersion(int& major, int& minor);
    void SetAside(const wxString& reason);
    void Upgrade(int minor);
    void CopyBackup();
    void ReadColumnNames(const char* sql, std::vector<wxString>& names);
    void LogError(const wxString& text);
    bool IsSongColumn(const wxString& name) const;

    std::vector<wxString> m_songColumns;
    std::vector<wxString> m_skinColumns;
    int m_sessionCount = 0;
    wxString m_databasePath;
    LibraryServices m_services;
    CppSQLite3DB m_db;
    CppSQLite3Statement m_statements[StatementCount];
};

} // namespace Sonvia::Services
