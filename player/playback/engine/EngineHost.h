#pragma once

#include "api/IEvent.h"
#include "settings/PropertyCollection.h"

#include <string>

namespace Sonvia::Services {

class ICommandGroup;

// What the engine service uses of the rest of the program: folders, settings,
// status, commands, the playlist manager and the Echoverse manager. The core
// object implements it; tests give their own. Called on the GUI thread.
class EngineHost {
public:
    virtual ~EngineHost();

    // Folders handed to the engine at connect, without a trailing separator.
    virtual std::wstring GetLogFolder() = 0;
    virtual std::wstring GetTempFolder() = 0;

    // The "configuration" collection (its "appSettings" section) and the
    // user's "options" collection, whose change event reports loads and saves.
    virtual PropertyCollection& GetConfiguration() = 0;
    virtual PropertyCollection& GetOptions() = 0;

    // Status texts and the default progress while a stream opens.
    virtual int PushStatus(const std::wstring& text) = 0;
    virtual void ClearStatus(int index) = 0;
    virtual void BeginProgress() = 0;
    virtual void EndProgress() = 0;
    // A message box.
    virtual void ShowMessage(const std::wstring& text) = 0;

    // The command manager: the group answers the text commands of the prefix.
    virtual void RegisterCommandGroup(const std::string& prefix, ICommandGroup& group) = 0;

    // The playlist manager: play its current entry (with the entry's
    // Echoverse when asked), and read that entry's location and protection.
    virtual void PlayCurrentEntry(bool withSkin) = 0;
    // The user chose what plays through the engine's own commands (the
    // scene's Play and Stop): what waits to play for an earlier choice, a
    // list still on its way, does not start.
    virtual void ChoosePlaying() = 0;
    // False when there is no current entry.
    virtual bool GetCurrentEntry(std::wstring& location, bool& isProtected) = 0;
    // A local copy of a playlist file on the internet, the caller's to remove;
    // empty when it cannot be had.
    virtual std::wstring FetchRemotePlaylist(const std::wstring& location) = 0;

    // The Echoverse manager: the event fired before an Echoverse loads (null
    // while there is none), and loading the current Echoverse again (a
    // SkinException tells it failed).
    virtual API::IEvent* GetSkinPreLoadEvent() = 0;
    virtual void ReloadCurrentSkin() = 0;

    // On the GUI thread: runs the calls other threads have handed to it
    // through the event marshaller and are waiting for (their handlers run or
    // are skipped as the marshaller decides).
    virtual void RunPendingCalls() = 0;
};

}  // namespace Sonvia::Services
