#pragma once

// The layout of "SONVIA.db" and the statements that create and upgrade it.
// Readers take columns by position, so the texts are fixed to the byte.
namespace Sonvia::Services::LibrarySchema
{

constexpr int VersionMajor = 1;
constexpr int VersionMinor = 15;

constexpr int LibraryPlaylistId = -2;
constexpr int WebPlaylistId = -3;
constexpr int StreamingPlaylistId = -4;

extern const char* const CreateVersion;
extern const char* const CreateAlbum;
extern const char* const CreateArtist;
extern const char* const CreateGenre;
extern const char* const CreateSong;
extern const char* const CreateSkin;
extern const char* const CreateReferrer;
extern const char* const CreatePlaylist;
extern const char* const CreatePlaylistEntry;
extern const char* const CreateSongView;
extern const char* const CreatePlaylistView;

// The eleven statements above in the order they are run.
extern const char* const CreateStatements[11];

// Indexes for the lookups an import makes per song and for the playlists
// that hold a song (emptying a playlist asks that for each of its songs);
// every open makes sure of them, so files written before have them too, and
// an older program keeps them up to date as SQLite does any index.
extern const char* const CreateIndexes[3];

} // namespace Sonvia::Services::LibrarySchema
