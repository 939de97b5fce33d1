#pragma once

#include "UploadRequest.h"
#include "WebClient.h"
#include "api/IService.h"
#include "events/SnEvent.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace Sonvia::Services {

class IOnlineHost;

// Moves files between the program and the online service: uploads Echoverse
// packages and playlist files from a queue on its own upload thread, posts
// the usage-event document, downloads Echoverse packages into the skins
// folder, visual files into the visual folder and any URL into a file or a
// text, tells whether the service can be reached and reads the login cookies.
//
// Threads: queueing, downloads, cookie readers and IsOnline run on the
// caller's thread (the usage-event worker for its own instance's IsOnline and
// UploadEvents); downloads never on the GUI thread. From Initialize to Close
// the service's reachability is kept current on a thread of its own
// (Net::ServiceReachability): IsOnline on the GUI thread answers from it
// without waiting. The upload thread exists while requests are worked off;
// what it changes in the library (the shared flag) it changes on the GUI
// thread through the event marshaller. Close aborts a transfer in progress,
// drops what is still queued and joins the thread.
class SyncManager : public API::IService {
public:
    // Answer of DownloadSkin when the server has no such package.
    static const wchar_t* const NotFound;

    // Whether a download source may name a file on this machine: only
    // requests from the program's own interface may; commands and links never.
    enum class LocalSource { Refused, Allowed };

    explicit SyncManager(IOnlineHost& host);
    ~SyncManager() override;
    SyncManager(const SyncManager&) = delete;
    SyncManager& operator=(const SyncManager&) = delete;

    // Reads "EventUrl".
    void Initialize() override;
    // Stops the upload thread (see above).
    void Close() override;
    const char* GetName() override { return "Sync Manager"; }

    // False when the file is queued already.
    bool QueueSkinUpload(const std::wstring& path, bool isPrivate);
    bool QueuePlaylistUpload(const std::wstring& name, const std::wstring& path, bool isPrivate);
    // True while queued uploads are still to be worked off.
    bool IsUploading();
    // True when the document was sent or is empty.
    bool UploadEvents(const std::wstring& document);

    // The package's local path in the skins folder (copied or downloaded when
    // missing; a downloaded Echoverse, ".sns", is recorded in the library and
    // shared). A web address whose file name lies there already gives that
    // file; an allowed local source gives the package of its name that is the
    // same file (same bytes or same Echoverse UUID), else a copy under the
    // first free name ("name (2).sns", ...). NotFound when the server answered
    // with an HTTP error; "" for any other failure, for a name that is not one
    // safe ".sns" or ".sna" file name, and for a refused local source.
    std::wstring DownloadSkin(const std::wstring& source, const std::wstring& referrer,
                              LocalSource local = LocalSource::Refused);
    // The new file's full path in the visual folder; "" on failure.
    std::wstring DownloadVisualFile(const std::wstring& source, LocalSource local = LocalSource::Refused);
    bool DownloadFile(const std::wstring& url, const std::wstring& path);
    std::wstring DownloadString(const std::wstring& url);
    bool IsOnline();

    std::wstring GetLoginUserName();
    std::wstring GetDownloadEmail();
    bool HasSslCookie();

    // Never fired.
    SnEvent Synchronized;
    // Fired by DownloadSkin with the local package path.
    SnEvent SkinDownloaded;
    // Fired by DownloadVisualFile with the new file's name.
    SnEvent OnPreview;

    SONVIA_RESERVED_SLOTS

private:
    bool Queue(UploadRequest request);
    void Entry();
    bool UploadItem(const UploadRequest& request);
    bool CopyLocal(const std::wstring& source, const std::wstring& target);
    std::wstring CopyUsersPackage(const std::wstring& source, const std::wstring& name);
    std::wstring ListedPackageOf(const std::wstring& uuid);
    void StopUploads();
    void ReleaseReachability();

    IOnlineHost& mHost;
    Net::WebClient mClient;
    std::wstring mEventUrl;

    std::mutex mQueueLock;
    std::deque<UploadRequest> mQueue;
    std::set<std::wstring> mQueuedPaths;
    // The upload thread works the queue off or reports its end; cleared as the
    // thread's last act (queue lock).
    bool mUploading = false;

    std::mutex mThreadLock;
    std::thread mUploadThread;
    std::atomic<bool> mStopping{false};
    // From Initialize to Close the service's reachability is kept current.
    bool mHoldsReachability = false;
};

}  // namespace Sonvia::Services
