#pragma once

namespace Sonvia::API {

// Keys of a song's metadata. The numbers are compiled into plug-ins and the
// names (MetaMap::GetNameFromType) are database column names: never renumber.
enum Metadata_Type : int {
    METADATA_NONE = -1,  // the answer for a name outside the table
    LOCATION = 0,
    NAME = 1,
    BIT_RATE = 2,
    ARTIST = 3,
    ARTIST_ID = 4,
    ALBUM = 5,
    ALBUM_ID = 6,
    GENRE = 7,
    CHANNELS = 8,
    RATING = 9,
    GENRE_ID = 10,
    ITUNES_TRACK_ID = 11,
    SKIN_LOCATION = 12,
    SKIN_ID = 13,
    BPM = 14,
    COMMENT = 15,
    COMPOSER = 16,
    DATE_ADDED = 17,
    DATE_MODIFIED = 18,
    DESCRIPTION = 19,
    DISC_NUMBER = 20,
    LAST_PLAYED = 21,
    PLAY_COUNT = 22,
    SAMPLE_RATE = 23,
    SIZE = 24,
    TIME = 25,
    TYPE = 26,
    YEAR = 27,
    SKIN_AUTHOR = 28,
    SKIN_DESCRIPTION = 29,
    SKIN_NAME = 30,
    SKIN_UUID = 31,
    REFERRER = 32,
    REFERRER_ID = 33,
    TRACK_NUMBER = 34,
};

constexpr int METADATA_TYPE_COUNT = 35;

}  // namespace Sonvia::API
