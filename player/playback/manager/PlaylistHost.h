#pragma once

#include "api/IEvent.h"
#include "helpers/WebFileFetch.h"
#include "metadata/MetaMap.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace Sonvia::Services {

class Engine;
class Library;

// What the playlist manager uses of the rest of the program: the library and
// the engine service, the folders, settings, tasks, status texts and message
// boxes, the Echoverse manager, the import manager's events and the online
// services. The program's host answers from the core's services; tests give
// their own. GUI thread.
class PlaylistHost {
public:
    virtual ~PlaylistHost();

    // Null while the program has none.
    virtual Library* GetLibrary() = 0;
    virtual Engine* GetEngine() = 0;
    // Without a trailing separator.
    virtual std::wstring GetTempFolder() = 0;
    virtual void ShowMessage(const std::wstring& text) = 0;
    // The user's Music folder and the application's folder name ("SONVIA"),
    // under which playlist packages put their songs.
    virtual std::wstring GetMusicFolder() = 0;
    virtual std::wstring GetApplicationFolderName() = 0;
    // The Echoverses folder, without a trailing separator.
    virtual std::wstring GetSkinsFolder() = 0;
    // An "appSettings" value; "" when unset.
    virtual std::wstring GetAppSetting(const std::wstring& key) = 0;
    // Shows the task (0 home, 1 library).
    virtual void ShowTask(int taskId) = 0;
    // A status text shown until cleared by the index returned.
    virtual int PushStatus(const std::wstring& text) = 0;
    virtual void ClearStatus(int index) = 0;
    // Runs the calls other threads wait to have run on the GUI thread; the
    // manager calls it while it waits for a playlist file's import to end.
    virtual void RunPendingCalls() = 0;

    // ---- the Echoverse manager -------------------------------------------------
    // Fired after an Echoverse was removed; null while there is none.
    virtual API::IEvent* GetSkinRemovedEvent() = 0;
    // The package to load with a song that has none; may be empty.
    virtual std::wstring GetSkinForUnmatchedSong() = 0;
    // Non-zero when the user cancelled saving the modified current Echoverse.
    virtual int CheckForChanges() = 0;
    // Makes the package current; false when refused or unreadable. A
    // SkinException tells why it failed (flag 1: the package is gone for good).
    virtual bool LoadSkin(const std::wstring& path, bool checkChanges, bool playStream) = 0;
    // Forgets the current Echoverse.
    virtual void ClearSkin() = 0;
    // The current package's path; empty when none.
    virtual std::wstring GetCurrentSkinLocation() = 0;
    // The current package forbids copying its song.
    virtual bool IsCurrentSkinAudioLocked() = 0;
    // The SKIN row for an entry record's Echoverse (found or added); -1 when
    // the record names none.
    virtual int AddSkinFromMetadata(API::MetaMap& record) = 0;
    // Deletes the package and its row; the removal event follows.
    virtual void RemoveSkin(const std::wstring& path) = 0;
    // Records the package in the library (a row already there stays).
    virtual void AddSkin(const std::wstring& path, const std::wstring& referrer) = 0;
    virtual void SetSkinShared(const std::wstring& path, int shared) = 0;
    // <Echoverses folder>/<name>.sns when that file exists; "" otherwise.
    virtual std::wstring FindLocalSkin(const std::wstring& name) = 0;
    // Why the Echoverse package file open at the descriptor is no whole
    // Echoverse, as the Echoverse manager's check tells ("" when it is one).
    virtual std::wstring CheckSkinPackageFile(int descriptor) = 0;

    // ---- the import manager: fired on the GUI thread; null while there is none --------
    virtual API::IEvent* GetImportDoneEvent() = 0;
    virtual API::IEvent* GetImportProgressEvent() = 0;

    // ---- online services -------------------------------------------------------------
    // The whole resource into the file, or false or a WebException (no file
    // left behind): one longer than maxBytes fails (WebException::TooLarge),
    // and one under way ends soon after `stop` is set. Any thread.
    virtual bool DownloadFile(const std::wstring& url, const std::wstring& path, std::size_t maxBytes,
                              const std::atomic<bool>* stop) = 0;
    // The package at the web address (a local path is refused) brought into
    // the Echoverses folder under the address's file name, away from the GUI
    // thread; a file already there is used as it is. `done` runs on the GUI
    // thread with its path there, or with why it could not be had: before
    // this returns when no transfer is needed, never once the program closes.
    virtual void FetchPackage(const std::wstring& url, const std::wstring& referrer, Helpers::FetchDone done) = 0;
    // Queues the file for upload as a shared playlist; false when it was queued already.
    virtual bool QueuePlaylistUpload(const std::wstring& name, const std::wstring& path, bool isPrivate) = 0;
};

}  // namespace Sonvia::Services
