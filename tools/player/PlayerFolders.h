#pragma once

// The engine's folders for a run of the player: the App folder is the
// executable's (its Modules folder and the decoder add-ons live there), logs
// go to $XDG_STATE_HOME/SONVIA/Logs, temporary files to a private folder that
// goes again with this object.
#include "EnginePaths.h"

#include <string>

class PlayerFolders {
public:
    // Throws std::runtime_error when a folder cannot be made.
    PlayerFolders();
    ~PlayerFolders();
    PlayerFolders(const PlayerFolders&) = delete;
    PlayerFolders& operator=(const PlayerFolders&) = delete;

    EnginePaths Paths() const;
    const std::string& Temp() const { return mTemp; }
    const std::string& Logs() const { return mLogs; }

private:
    std::string mApp;
    std::string mLogs;
    std::string mTemp;
};
