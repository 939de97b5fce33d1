// A sample for check-location-rule.sh: each statement below folds a
// location's letter case and must be found.
const char* const Folded[] = {
    "SELECT ID FROM SONG WHERE LOWER(LOCATION)=LOWER(?);",
    "SELECT ID FROM SONG WHERE LOCATION = ? COLLATE NOCASE;",
    "SELECT * FROM PLAYLISTVIEW WHERE UPPER(SONG_LOCATION) = UPPER(?)",
};
// Names may be folded: this one is not found.
const char* const Name = "SELECT ID FROM ALBUM WHERE LOWER(NAME)=LOWER(?);";
