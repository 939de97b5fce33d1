#pragma once

#include "SkinPackageInfo.h"

#include <atomic>
#include <functional>
#include <string>

namespace Sonvia::API {
class ILibrary;
}

namespace Sonvia::Services {

// What synchronisation and usage-event reporting ask of the rest of the
// program: the core's folders, the GUI thread's library, the Echoverse
// manager's recording of packages, the status channel and the engine log.
// The service catalog hands in the core's answers; tests hand in their own.
class IOnlineHost {
public:
    virtual ~IOnlineHost() {}

    // Folders, without a trailing separator.
    virtual std::wstring GetSkinsFolder() = 0;
    virtual std::wstring GetVisualFolder() = 0;
    virtual std::wstring GetMachineDataFolder() = 0;
    // Where fetches keep their copies until they are in place.
    virtual std::wstring GetTempFolder() = 0;
    // Told about every file the online services copied.
    virtual void OnFileCopied(const std::wstring& path) = 0;

    // The GUI thread's library; null when there is none.
    virtual API::ILibrary* GetLibrary() = 0;
    // The Echoverse manager's: the package's library row (an existing row is
    // kept), from what was read of it (`read`; when null it is read now),
    // and its shared flag. GUI thread only.
    virtual void AddSkin(const std::wstring& path, const std::wstring& referrer, const SkinPackageInfo* read) = 0;
    virtual void SetSkinShared(const std::wstring& path, int shared) = 0;
    // The Echoverse UUID the package's manifest names; "" when it names none
    // or the file cannot be read as a package.
    virtual std::wstring GetPackageUuid(const std::wstring& path) = 0;
    // Why the file is not a package of the kind, as the program opens one
    // (the container, the manifest and the entries it must hold); "" when it
    // is one. Called where a download is put in place.
    enum class PackageKind { Echoverse, AddOn };
    virtual std::wstring CheckPackage(const std::wstring& path, PackageKind kind) = 0;
    // CheckPackage for a fetch's thread, taken on the GUI thread: it asks
    // nothing of the services later, ends soon after `stop` is set (the
    // answer then does not count), and fills in what the library records of
    // an Echoverse that checks out.
    using PackageChecker =
        std::function<std::wstring(const std::wstring& path, const std::atomic<bool>* stop, SkinPackageInfo* read)>;
    virtual PackageChecker GetPackageChecker(PackageKind kind) = 0;

    // The status channel; callable from any thread, shown on the GUI thread.
    virtual int PushStatus(const std::wstring& text) = 0;
    virtual void ClearStatus(int index) = 0;
    // A job begins or ends, with the status channel's own progress display.
    virtual void BeginProgress() = 0;
    virtual void EndProgress() = 0;
    // A message box; the caller waits until it is answered.
    virtual void ShowMessage(const std::wstring& text) = 0;

    // A line in the engine's log at the error level.
    virtual void LogEngineError(const std::wstring& text) = 0;

    // Runs the calls other threads handed to the GUI thread and that wait
    // there (a close lets a waiting fetch go this way). GUI thread.
    virtual void RunPendingCalls() = 0;
};

}  // namespace Sonvia::Services
