#pragma once

#include "metadata/MetaMap.h"

#include <functional>
#include <string>
#include <vector>

namespace Sonvia::Services {

// Where the entries of one playlist file point. The readers keep a location
// as the file writes it; this turns it into what the program plays and
// stores: a relative entry is resolved against the list's own folder (or,
// for a list from the web, its address), a file:// URI becomes the local
// path, and the locations of an XSPF list, which are URIs, are
// percent-decoded. Web addresses stay as written. M3U and PLS durations are
// seconds, XSPF ones milliseconds, as the library keeps them.
class PlaylistEntryLocations {
public:
    // The list's path (a relative one is taken from the working folder) or
    // web address, and the extension of the format it was read with.
    PlaylistEntryLocations(const std::wstring& listLocation, const std::wstring& extension);

    // The location for what the list wrote; empty when it names nothing
    // that can be played.
    std::wstring Resolve(const std::wstring& written) const;

    enum class Entry { Ready, NoLocation, NotWeb, Missing, Folder, NotAudio };
    // Whether a local file plays, filling `tags` with what its tags say;
    // asked only of a plain file that exists and can be read.
    using AudioCheck = std::function<bool(const std::wstring& path, API::MetaMap& tags)>;

    // Makes an entry record ready to become a song: LOCATION resolved, a NAME
    // that is missing or only repeats the location replaced by the file's
    // title (its tags' when `playable` gave them) or name, TIME in
    // milliseconds ("-1000" for unknown or a stream; none when it is no
    // number), and the other keys the list leaves out (or the length it does
    // not know) from the tags. The
    // record's location is tried first, then `otherLocations` (an XSPF
    // track's further ones) in order: the first web address, or local file
    // that exists and that `playable` (when given) accepts, is taken. A
    // local file that does not exist is Missing, a folder Folder, a file
    // that cannot be read, is no plain file or that `playable` refuses
    // NotAudio. A list from the web names only web locations (http, https,
    // ftp): anything else in it is NotWeb, and nothing of this machine is
    // looked at for it. Unless Ready, the answer and `why` (its texts quoted
    // for a log line) are those of the first location.
    Entry Prepare(API::MetaMap& record, std::wstring& why, const AudioCheck& playable = {},
                  const std::vector<std::wstring>& otherLocations = {}) const;

    // A resolved location as the user is shown it: a file within the list's
    // folder relative to it ("sub/a.mp3"), anything else whole.
    std::wstring Shown(const std::wstring& resolved) const;

    // A location that is no URI: a path on this machine.
    static bool IsLocal(const std::wstring& location);
    // The local path of a file:// URI; false for any other text, another
    // host, or escapes that make no path.
    static bool FileUriPath(const std::wstring& uri, std::wstring& path);

private:
    // One location of an entry: Ready with the resolved location and the
    // file's tags, or why not.
    Entry Locate(const std::wstring& written, const AudioCheck& playable, std::wstring& resolved,
                 API::MetaMap& tags, std::wstring& why) const;
    std::string ResolveRelative(const std::string& relative) const;

    std::string mBase;  // UTF-8: the list's folder with a trailing '/', or its web address
    bool mRemote = false;
    bool mUris = false;
    bool mSeconds = true;
};

}  // namespace Sonvia::Services
