#pragma once

// Column numbers of the library's PLAYLISTVIEW rows, in the view's order:
// entries are read, filtered and sorted by them.
namespace Sonvia::Services::PlaylistViewColumn {

enum : int {
    ID = 0,  // the playlist entry's row id
    PLAYLIST_ID = 1,
    PLAY_INDEX = 2,
    SONG_ID = 3,
    SONG_ARTIST = 4,
    SONG_ALBUM = 5,
    SONG_BPM = 6,
    SONG_BIT_RATE = 7,
    SONG_CHANNELS = 8,
    SONG_COMMENT = 9,
    SONG_COMPOSER = 10,
    SONG_DATE_ADDED = 11,
    SONG_DATE_MODIFIED = 12,
    SONG_DESCRIPTION = 13,
    SONG_DISC_NUMBER = 14,
    SONG_GENRE = 15,
    SONG_LAST_PLAYED = 16,
    SONG_LOCATION = 17,
    SONG_PROTECTED = 18,
    SONG_NAME = 19,
    SONG_PLAY_COUNT = 20,
    SONG_RATING = 21,
    SONG_SAMPLE_RATE = 22,
    SONG_SIZE = 23,
    SONG_TIME = 24,
    SONG_TYPE = 25,
    SONG_YEAR = 26,
    SONG_REFERRER = 27,
    SONG_TRACK_NUMBER = 28,
    SKIN_ID = 29,
    SKIN_AUTHOR = 30,
    SKIN_DESCRIPTION = 31,
    SKIN_LOCATION = 32,
    SKIN_NAME = 33,
    SKIN_UUID = 34,
    SKIN_REFERRER = 35,
};

constexpr int Count = 36;

}  // namespace Sonvia::Services::PlaylistViewColumn
