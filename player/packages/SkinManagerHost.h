#pragma once

#include "helpers/WebFileFetch.h"
#include "manager/PlayChoices.h"

#include <string>

namespace Sonvia::Services {

// What the Echoverse manager uses of the online services and of the playlist
// manager. The program's service catalog answers from the core's services;
// tests give their own. Called on the GUI thread.
class SkinManagerHost {
public:
    virtual ~SkinManagerHost();

    // The package's copy in the skins folder, brought in (and recorded in the
    // library) away from the GUI thread when missing. `done` runs on the GUI
    // thread with its path, or with why it could not be had (httpError: the
    // server has no such package): before this returns when no transfer is
    // needed, never once the program closes. The answer is the path the
    // package has or will have there; "" when refused. Called only with
    // http, https and ftp addresses.
    virtual std::wstring FetchSkin(const std::wstring& location, const std::wstring& referrer,
                                   Helpers::FetchDone done) = 0;
    // The user name of the online service's login; empty when nobody is logged in.
    virtual std::wstring GetLoginUserName() = 0;
    // Adds the live stream to the streamed entries, paired with the package,
    // and plays it.
    virtual void PlayWebLocation(const std::wstring& stream, const std::wstring& skinLocation,
                                 const std::wstring& name) = 0;
    // Plays the current entry of the active playlist when nothing plays.
    virtual void PlayCurrentEntryWhenIdle() = 0;
    // The user's choices of what plays and of Echoverses, kept by the
    // playlist manager (PlayChoices): an Echoverse loaded, cleared or made;
    // one asked for that comes in later, and whether it may load once in;
    // whether a choice still holds.
    virtual void ShowEchoverse() = 0;
    virtual PlayChoices::Echoverse AskEchoverse() = 0;
    virtual bool TakeEchoverse(const PlayChoices::Echoverse& echoverse) = 0;
    virtual bool TakeChoice(unsigned choice) = 0;
    // How many Echoverses were shown or asked for so far (PlayChoices::Shown).
    virtual unsigned GetEchoversesShown() = 0;
};

}  // namespace Sonvia::Services
