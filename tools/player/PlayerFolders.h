#pragma once

// The engine's folders for a run of the player: the App folder is the
// executable's (its Modules folder and the decoder add-ons live there), logs
// go to $XDG_STATE_HOME/SONVIA/Logs, temporary files to a private folder that
// goes again with this object. Without HOME the home folder comes from the
// password database; with no home folder at all, logs and temporary files go
// to a private folder of their own under $TMPDIR (or /tmp), never to a
// shared one.
#include "EnginePaths.h"
#include "HomeFolder.h"

#include <string>

class PlayerFolders {
public:
    // Throws std::runtime_error when a folder cannot be made.
    explicit PlayerFolders(const HomeFolderFound& home = FindHomeFolder());
    ~PlayerFolders();
    PlayerFolders(const PlayerFolders&) = delete;
    PlayerFolders& operator=(const PlayerFolders&) = delete;

    EnginePaths Paths() const;
    const std::string& Temp() const { return mTemp; }
    const std::string& Logs() const { return mLogs; }
    // One line for the log: which folders are used, and why when HOME did not say.
    std::string Description() const;

private:
    std::string mApp;
    std::string mLogs;
    std::string mTemp;
    std::string mHomeNote;
};
