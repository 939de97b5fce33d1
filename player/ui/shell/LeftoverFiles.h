#pragma once

#include <string>
#include <vector>

namespace Sonvia::Services {
class PathManager;
}

namespace Sonvia::UI {

// The temporary files the program makes in its own folders while it works,
// which a run that does not end (killed, crashed, the power gone) leaves
// behind: the next start that is the player removes them, each told in the
// log. A file is taken only by the exact name its maker gives it, in the
// folder it makes it in, and only when it is a plain file of this user: a
// link, a folder, another user's file and every other name stay. Where a
// user or another program may put files of their own (the Echoverses, the
// visual and the settings folders), that is a name only the program makes
// (Helpers::TemporaryBeside). Only the
// start that holds the one-player lock removes them (no other run of the
// program is making such files then); a start that runs alone does not.
namespace LeftoverFiles {

struct Places {
    std::string temporary;     // fetched copies, their ".part", downloads, stream heads, shared playlists
    std::string skins;         // Echoverses saved or copied in
    std::string visual;        // the scene page and pictures copied in
    std::string optionsFile;   // the options file, saved beside itself
    std::string plugins;       // a plug-in written before it is renamed into place
    std::string executable;    // the AAC decoder add-on put in place
    std::string movieTrust;    // the movie player's list of trusted folders
    std::string libraryFile;   // the library's file: its backup's copy before an upgrade
    std::string playerIdFile;  // the player id file, saved beside itself
};

// The places of this user, from the folders the path manager found.
Places Of(const Services::PathManager& paths);

// Removes them and tells each in the log; the paths removed.
std::vector<std::string> RemoveAll(const Places& places);

}  // namespace LeftoverFiles
}  // namespace Sonvia::UI
