/*
 * Builds the fuzzer's starting inputs, three through PlistWriter and one by hand. Each takes a
 * different route through the format: a full library, one without playlists, one with many leading
 * keys, and one with an empty track dictionary.
 */
#include "PlistSeeds.h"

#include "PlistWriter.h"

namespace Sonvia::Testing
{

FuzzSeeds PlistSeeds()
{
    PlistWriter full;
    // Uses string, integer and date fields together, and a path whose space and é must be
    // percent-escaped.
    full.AddTrack(1, {String("Name", "One"), String("Artist", "A"), String("Album", "B"), String("Genre", "C"),
                      Integer("Total Time", 1000), Date("Date Added", "2007-03-01T12:00:00Z"),
                      String("Track Type", "File"), String("Location", FileUrl("/m/one é.mp3"))});
    full.AddTrack(2, {String("Name", "Stream"), String("Track Type", "URL"), String("Location", "http://127.0.0.1/s")});
    full.AddTrack(3, {String("Name", "Locked"), Flag("Protected", true), String("Location", FileUrl("/m/l.m4p"))});
    full.AddTrack(4, {String("Name", "Clip"), Flag("Has Video", true), String("Location", FileUrl("/m/c.m4v"))});
    full.AddTrack(5, {String("Location", "file://localhost/m/dir/")});
    full.AddPlaylist("Library", {Flag("Master", true), Integer("Playlist ID", 10)}, {1, 2});
    // Lists tracks out of id order and names 99, which no track has.
    full.AddPlaylist("Mix", {Integer("Playlist ID", 11)}, {2, 1, 3, 99});
    full.AddPlaylist("Podcasts", {Integer("Playlist ID", 12)}, {1});

    PlistWriter tracksOnly;
    tracksOnly.withPlaylists = false;
    tracksOnly.AddTrack(7, {String("Name", "Seven"), String("Location", FileUrl("/m/7.mp3"))});

    PlistWriter late;
    // Writes the seven stock keys once, then 24 numbered repeats, before "Tracks".
    late.keysBeforeTracks = 31;
    late.AddTrack(8, {String("Location", FileUrl("/m/8.mp3"))});

    return {{"library.xml", full.Text()},
            {"tracks-only.xml", tracksOnly.Text()},
            {"late-tracks.xml", late.Text()},
            {"no-tracks.xml", "<plist><dict><key>Tracks</key><dict/></dict></plist>"}};
}

} // namespace Sonvia::Testing
