#pragma once

#include "ColumnDescriptor.h"
#include "CppSQLite3DB.h"
#include "IMediaDatabase.h"
#include "ILibrary.h"
#include "api/IService.h"
#include "SkinPackageInfo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Services
{

// What the library asks of the rest of the program. Empty members fall back
// to: no package can be read, an empty download address, names kept as given.
struct LibraryServices
{
    SkinPackageReader readPackage;
    std::function<std::wstring()> skinDownloadUrl;
    std::function<std::wstring(const std::wstring&)> unescapeLocation;
    // How long an operation waits for the other connection's lock.
    int busyTimeoutMs = 60000;
    // How long opening the file waits for locks, all its statements together:
    // another program that holds the library is told after this, not after
    // the normal wait.
    int openingBusyTimeoutMs = 5000;
    // The connection the program's start runs on: the opening's allowance
    // goes on for all the start does with the library, until EndStart.
    bool startsTheProgram = false;
    // Whether opening checks every page of an existing file for damage (the
    // import worker's connection leaves that to the program's own).
    bool checkForDamage = true;
    // Tells the user what became of a damaged file; the log has it in any case.
    std::function<void(const std::wstring&)> tellUser;
};

// The media database service over one connection to "SONVIA.db". One object
// belongs to one thread; the import worker builds its own on the same file.
class Library : public API::ILibrary, public API::IService, public API::IMediaDatabase
{
public:
    explicit Library(const std::wstring& databasePath, LibraryServices services = {});
    ~Library() override;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // ILibrary (and IService, IMediaDatabase where they share a name).
    void BeginSession() override;
    void EndSession() override;
    int GetOrAddAlbumId(const std::wstring& name) override;
    int GetOrAddArtistId(const std::wstring& name) override;
    int GetOrAddGenreId(const std::wstring& name) override;
    int CreatePlaylist(const std::wstring& name) override;
    int CreateITunesPlaylist(const std::wstring& name, long iTunesPlaylistId) override;
    int AddSong(const std::wstring& location, API::MetaMap& record, bool addToLibrary) override;
    int AddSkin(const std::wstring& location, const std::wstring& referrer) override;
    // The same for a package read already (what the reader of packages
    // would give): nothing is read here. A package without a manifest gets
    // no row (-1).
    int AddSkin(const std::wstring& location, const std::wstring& referrer, const SkinPackageInfo& package);
    int AppendPlaylistEntry(int playlistId, int songId, int skinId) override;
    int AppendITunesTrack(int playlistId, long iTunesTrackId) override;
    void DeletePlaylist(int playlistId) override;
    void DeleteITunesPlaylist(long iTunesPlaylistId) override;
    void DeleteSong(int songId) override;
    void DeleteSkin(int skinId) override;
    int FindSongId(const std::wstring& location, bool alreadyNormal) override;
    int FindSkinId(const std::wstring& location) override;
    std::wstring GetSkinName(const std::wstring& location) override;
    int FindAlbumId(const std::wstring& name) override;
    int FindArtistId(const std::wstring& name) override;
    int FindGenreId(const std::wstring& name) override;
    bool UpdateSong(const std::wstring& location, API::MetaMap& record) override;
    void ReplacePlaylistSkin(int oldSkinId, int newSkinId) override;
    void SetSkinShared(int skinId, int shared) override;
    void SetPlayIndexes(const std::vector<int>& entryIds, int firstIndex, bool upwards) override;
    void RenamePlaylist(int playlistId, const std::wstring& name) override;
    void SetPlaylistEntrySkin(int entryId, int skinId) override;
    void Initialize() override;
    // The program's start is over: statements wait the normal time again.
    // Throws when a wait of the start gave up (another program holds the
    // library), whatever became of the statement's failure meanwhile.
    void EndStart();
    void Close() override;
    const char* GetName() override;
    API::IMetadata* CreateMetadata() override;
    API::IMediaObject* GetMediaObject(int songId) override;
    API::IMediaObject* FindMediaObject(const char* location) override;
    API::IMediaObject* AddMediaObject(API::IMetadata* record) override;
    std::wstring GetSkinReferrer(const std::wstring& location) override;
    std::wstring GetSkinAuthor(const std::wstring& location) override;
    bool IsSkinShared(const std::wstring& location) override;
    int FindReferrerId(const std::wstring& location) override;
    int GetOrAddReferrerId(const std::wstring& location) override;
    CppSQLite3Table GetSongTable() override;
    CppSQLite3Table GetSkinTable() override;
    CppSQLite3Query QuerySkins() override;
    CppSQLite3Table GetPlaylistTable() override;
    CppSQLite3Table GetPlaylistEntryTable(int playlistId) override;
    std::vector<std::wstring> GetPlaylistViewColumns() override;
    int GetOrAddSkinId(API::MetaMap& record) override;
    int GetMaxPlayIndex(int playlistId) override;
    void RemoveSongFromPlaylists(int songId) override;
    void RemoveSongFromOtherPlaylists(int songId, const std::vector<int>* keep, std::vector<int>& touched) override;
    void DeletePlaylistEntry(int entryId) override;
    void ClearPlaylist(int playlistId) override;
    void CompactPlayIndexes(int playlistId) override;
    bool IsSongModified(const std::wstring& location, const API::MetaMap& record) override;
    void DeleteRow(const std::wstring& table, long id) override;
    void GetColumnDescriptors() override;

    SONVIA_RESERVED_SLOTS

    // Members outside the interfaces.
    CppSQLite3Query QuerySongByLocation(const std::wstring& location);  // session
    std::wstring GetSongLocation(int songId);                           // session
    void SetSongProtected(int songId, int isProtected);             // session
    bool GetSongMetadata(const std::wstring& location, API::MetaMap& record);  // session
    std::wstring GetAlbumName(int albumId);
    std::wstring GetArtistName(int artistId);
    std::wstring GetGenreName(int genreId);
    std::wstring GetReferrerLocation(int referrerId);
    std::wstring GetPlaylistName(int playlistId);
    void GetPlaylistsWithSong(int songId, std::vector<int>& playlists);
    CppSQLite3Query QuerySkinByLocation(const std::wstring& location);  // session
    // What a picture of the Echoverse shows: NAME, AUTHOR (empty for NULL)
    // and the THUMBNAIL bytes (none for NULL) of the row of that location.
    // False, with nothing set, when there is no row.
    bool GetSkinSummary(const std::wstring& location, std::wstring& name, std::wstring& author,
                        std::vector<unsigned char>& thumbnail);  // session
    std::wstring GetSkinLocation(int skinId);                           // session
    // Replaces the AUTHOR of the row (after its package was rewritten with a new author).
    void SetSkinAuthor(int skinId, const std::wstring& author);
    void GetPlaylistsWithSkin(int skinId, std::vector<int>& playlists);

    // The SONG and SKIN column names in table order, read by Initialize.
    const std::vector<std::wstring>& GetSongColumns() const { return m_songColumns; }
    const std::vector<std::wstring>& GetSkinColumns() const { return m_skinColumns; }
    int GetSessionCount() const { return m_sessionCount; }
    // Every statement the connection runs from now on, with its values.
    void TraceStatements(std::function<void(const std::string&)> callback) { m_db.setTrace(std::move(callback)); }

    // Writes that belong together: BeginTransaction takes the write lock at
    // once (waiting up to the busy time-out), CommitTransaction makes
    // everything since visible to the other connection. Inside one, a
    // savepoint marks a unit that RollbackToSavepoint undoes alone.
    void BeginTransaction();
    void CommitTransaction();
    // Never throws: the transaction is gone afterwards in any case.
    void RollbackTransaction();
    bool IsInTransaction() const;
    void SetSavepoint();
    void ReleaseSavepoint();
    void RollbackToSavepoint();

    // A second connection to this library's file, for another thread: the
    // same path, busy time-out and column names, without the skin package
    // reader (the Echoverse manager belongs to the GUI thread). Nothing is
    // created, upgraded or set aside: this connection's Initialize did that.
    std::unique_ptr<Library> OpenAnotherConnection() const;

    // GetPlaylistEntryTable read in parts of at most `rowsPerPart` rows, each
    // a statement of its own with `betweenParts` run after it, so that
    // another connection may write in between.
    CppSQLite3Table GetPlaylistEntryTableInParts(int playlistId, int rowsPerPart,
                                                 const std::function<void()>& betweenParts);

    // The rows a writer makes in a transaction, told by where each table's
    // ids stood before it (MarkRows): inside the writer's transaction no other
    // connection adds a row, so every row above the marks is the writer's.
    // The tables of what an import or an install adds: playlists, songs,
    // Echoverses and the names songs and Echoverses use.
    enum class RowTable
    {
        Playlist,
        Song,
        Skin,
        Album,
        Artist,
        Genre,
        Referrer
    };
    static constexpr int RowTableCount = 7;
    struct MadeRow
    {
        RowTable table = RowTable::Song;
        long long id = 0;
        // Its LOCATION (songs, Echoverses, referrers) or NAME, as stored.
        std::string key;
    };
    using RowMarks = std::array<long long, RowTableCount>;
    RowMarks MarkRows();
    std::vector<MadeRow> RowsMadeSince(const RowMarks& marks);
    // Removes a row that was made, while it is still that row (its id with
    // its key): a song with its playlist entries, an Echoverse with its
    // pairings, a playlist with its entries, a name only while nothing uses
    // it. False when there was none to remove.
    bool RemoveMadeRow(const MadeRow& row);
    // The table's name as SQL knows it; false for a name of no such table.
    static const char* RowTableName(RowTable table);
    static bool RowTableNamed(const std::string& name, RowTable& table);
    // The key a row made for the text (a song's or an Echoverse's location,
    // a playlist's or a name's text) is stored under.
    static std::string StoredKey(RowTable table, const std::wstring& text);
    // Whether an entry of the playlist names the song.
    bool IsSongOfPlaylist(long long songId, long long playlistId);

    const std::wstring& GetDatabasePath() const { return m_databasePath; }
    // The times other connections of this process found the library locked
    // so far: one that changes while this one holds the lock waited for it.
    std::uint64_t GetOthersWaits() const { return m_db.othersBusyTries(); }

    // Differs from an earlier mark once the library changed, through this
    // connection or any other (an import's worker, another start).
    using ChangeMark = std::pair<long long, long long>;
    ChangeMark GetChangeMark() { return {m_db.totalChanges(), m_db.dataVersion()}; }

    // Appends the (song, Echoverse) entries after the playlist's last, in
    // order; the new entry ids. Session.
    std::vector<int> AppendPlaylistEntries(int playlistId, const std::vector<std::pair<int, int>>& entries);

    // The song list's columns by id, filled by the first GetColumnDescriptors.
    static const std::map<int, ColumnDescriptor>& GetColumnTable();
    // The text with every U+FFFF removed.
    static std::wstring CleanText(const std::wstring& text);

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
    int FindNameId(Statement find, const std::wstring& text);
    // Runs the statement (its rows hold LOCATION) for the location and steps
    // to its first row of the same location (sonvia::SameLocation); eof when
    // none is. The statement is reset first, never after.
    CppSQLite3Query QueryByLocation(Statement select, const std::wstring& location);
    // The ID of that row; -1 when there is none. The statement is reset after.
    int FindLocationId(Statement find, const std::wstring& location);
    int GetOrAddNameId(Statement find, Statement insert, const std::wstring& text);
    std::wstring GetNameById(const char* sqlFormat, int id);
    void CreateSchemaStatements();
    void PrepareRecord(API::MetaMap& record, bool referrerDefaultsToZero, const std::wstring& location);
    int ReadVersion(int& major, int& minor);
    void OpenFile(bool exists);
    // True when the file was replaced by a new library.
    bool OpenExisting();
    void CheckForDamage();
    void FinishOpening();
    void SetAside(const std::wstring& reason);
    // The library is locked by another program, named by its file.
    std::wstring HeldMessage() const;
    void Upgrade(int minor);
    void CopyBackup();
    void ReadColumnNames(const char* sql, std::vector<std::wstring>& names);
    // A location as songs are stored under it: '\\' written as '/'.
    static std::wstring NormalLocation(const std::wstring& location);
    void LogError(const std::wstring& text);
    bool IsSongColumn(const std::wstring& name) const;

    std::vector<std::wstring> m_songColumns;
    std::vector<std::wstring> m_skinColumns;
    int m_sessionCount = 0;
    std::wstring m_databasePath;
    LibraryServices m_services;
    CppSQLite3DB m_db;
    CppSQLite3Statement m_statements[StatementCount];
};

} // namespace Sonvia::Services
