/*
 * Fills the library's SQLite tables with rows computed from the song number alone, so the same
 * arguments give the same content. Each INSERT is compiled once, then reset, bound and executed
 * per row, and finalized before the database closes. Playlists, artists and albums go in before
 * the songs and entries that refer to their ids.
 */
#include "GeneratedLibrary.h"

#include "CppSQLite3DB.h"
#include "CppSQLite3Statement.h"

#include <cstdio>

namespace {

void FillNames(CppSQLite3DB& db, const char* sql, const char* prefix, int count)
{
    CppSQLite3Statement insert = db.compileStatement(sql);
    for (int n = 1; n <= count; ++n) {
        insert.reset();
        insert.bind(1, n);
        insert.bind(2, (prefix + std::to_string(n)).c_str());
        insert.execDML();
    }
    insert.finalize();
}

}  // namespace

void FillGeneratedLibrary(const std::string& path, int songs, const std::vector<int>& playlists)
{
    CppSQLite3DB db;
    db.open(path.c_str());
    db.execDML("BEGIN;");
    CppSQLite3Statement playlist = db.compileStatement("INSERT INTO PLAYLIST (ID, NAME) VALUES (?, 'Everything');");
    for (int id : playlists) {
        // Such a list gets no PLAYLIST row here, but its entries are still written below.
        if (id <= 0)
            continue;
        playlist.reset();
        playlist.bind(1, id);
        playlist.execDML();
    }
    playlist.finalize();
    FillNames(db, "INSERT INTO ARTIST (ID, NAME) VALUES (?, ?);", "Artist ", 1000);
    FillNames(db, "INSERT INTO ALBUM (ID, NAME) VALUES (?, ?);", "Album ", 5000);
    CppSQLite3Statement song = db.compileStatement(
        "INSERT INTO SONG (ID, NAME, LOCATION, ARTIST_ID, ALBUM_ID, TRACK_NUMBER, YEAR, TIME) VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
    CppSQLite3Statement entry =
        db.compileStatement("INSERT INTO PLAYLIST_ENTRY (PLAYLIST_ID, SONG_ID, SKIN_ID, PLAY_INDEX) VALUES (?, ?, 0, ?);");
    for (int n = 0; n < songs; ++n) {
        const int id = n + 1;
        // Song 3003 gets album id 3004 and artist id 4; ids start at 1, as in FillNames. Each
        // artist has five albums.
        const int album = n % 5000;
        char location[96];
        std::snprintf(location, sizeof location, "/music/Artist %d/Album %d/%06d Track.mp3", album % 1000, album, n);
        // With 10,000 songs, n = 1 gives 7919 and n = 2 gives 5838. The product is 64-bit because
        // it would overflow an int above n = 271,181.
        const int scrambled = static_cast<int>((static_cast<long long>(n) * 7919) % songs);
        const std::string name = "Track " + std::to_string(scrambled) + (n % 10 == 0 ? " tenth" : "");
        song.reset();
        song.bind(1, id);
        song.bind(2, name.c_str());
        song.bind(3, location);
        song.bind(4, album % 1000 + 1);
        song.bind(5, album + 1);
        song.bind(6, 1 + n % 12);
        song.bind(7, 1960 + n % 60);
        // Milliseconds: two to seven minutes.
        song.bind(8, 120000 + n % 300000);
        song.execDML();
        for (int list : playlists) {
            entry.reset();
            entry.bind(1, list);
            entry.bind(2, id);
            entry.bind(3, n);
            entry.execDML();
        }
    }
    song.finalize();
    entry.finalize();
    db.execDML("COMMIT;");
    db.close();
}
