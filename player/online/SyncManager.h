#pragma once

#include "SkinPackageInfo.h"
#include "UploadRequest.h"
#include "WebClient.h"
#include "api/IService.h"
#include "events/SnEvent.h"
#include "helpers/WebFileFetch.h"
#include "helpers/WorkerThread.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Sonvia::Services {

class IOnlineHost;
class ListImportQueue;

// Moves files between the program and the online service: uploads Echoverse
// packages and playlist files from a queue on its own upload thread, posts
// the usage-event document, downloads Echoverse packages into the skins
// folder and visual files into the visual folder, tells whether the service
// can be reached and reads the login cookies.
//
// Threads: queueing, the Fetch operations, cookie readers and IsOnline run on
// the caller's thread (the GUI thread in practice; the usage-event worker for
// its own instance's IsOnline and UploadEvents); the Download operations
// transfer on the caller's thread, so the GUI thread gives them only files of
// this machine (the web client's GUI-thread guard tells of any other). From
// Initialize to Close the service's reachability is kept current on a thread
// of its own (Net::ServiceReachability): IsOnline on the GUI thread answers
// from it without waiting. The upload thread exists while requests are worked
// off; what it changes in the library (the shared flag) it changes on the GUI
// thread through the event marshaller. The Fetch operations transfer one after
// the other on a thread of their own, into a temporary file of their own, and
// put what came in place on the GUI thread. Close aborts the transfers in
// progress, drops what is still queued (a fetched copy goes, and so does the
// file of a playlist upload) and lets the threads go: it never waits for them
// (Helpers::WorkerThread).
class SyncManager : public API::IService {
public:
    // Answer of DownloadSkin when the server has no such package.
    static const wchar_t* const NotFound;
    // The longest answer taken for each kind of file: far beyond any such
    // file, so that a longer one is something else.
    static constexpr std::size_t MaxEchoverseBytes = 256u << 20;
    static constexpr std::size_t MaxAddOnPackageBytes = 1024u << 20;
    static constexpr std::size_t MaxVisualFileBytes = 64u << 20;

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
    // The file is written for the upload: it goes after its post, or when the
    // close drops the request.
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
    // safe ".sns" or ".sna" file name, for a refused local source, and for a
    // download that is no package of the kind its name says. A download goes
    // through a temporary copy of its own and takes at most MaxEchoverseBytes
    // or MaxAddOnPackageBytes; only one the host's CheckPackage accepts is
    // moved into the skins folder, any other copy goes. A failure is one line
    // of the engine log with the address and why.
    std::wstring DownloadSkin(const std::wstring& source, const std::wstring& referrer,
                              LocalSource local = LocalSource::Refused);
    // The new file's full path in the visual folder; "" on failure. A
    // download takes at most MaxVisualFileBytes.
    std::wstring DownloadVisualFile(const std::wstring& source, LocalSource local = LocalSource::Refused);

    // DownloadSkin of an address from a page, a link or a command (a local
    // source is refused), without a transfer on this thread: when the package
    // lies in the skins folder already, or is refused, `done` runs before this
    // returns; otherwise it is fetched (see above; at most MaxEchoverseBytes
    // or MaxAddOnPackageBytes), checked and put in place, recorded and
    // announced as DownloadSkin does, and `done` runs on the GUI thread once
    // it is there or failed (with the address and why: also when what came is
    // no package). The answer is the path the package has or will have in the
    // skins folder; "" when refused.
    std::wstring FetchSkin(const std::wstring& source, const std::wstring& referrer, Helpers::FetchDone done);
    // DownloadVisualFile of an address from a page in the same way (at most
    // MaxVisualFileBytes): once it came, and only while `wanted` (asked on
    // the GUI thread) still says so, it gets its name in the visual folder,
    // OnPreview is fired and `done` runs; an unwanted copy goes untold.
    void FetchVisualFile(const std::wstring& source, std::function<bool()> wanted, Helpers::FetchDone done);
    // A fetch was asked for whose end has not come yet. GUI thread.
    bool IsFetching() const;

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
    // What the upload thread uses: Close lets the thread go, and it may
    // outlive the service.
    struct Uploads;

    bool Queue(UploadRequest request);
    bool CopyLocal(const std::wstring& source, const std::wstring& target);
    // Moves a fetched copy to the target (copied across file systems).
    bool MoveInto(const std::wstring& copy, const std::wstring& target);
    std::wstring CopyUsersPackage(const std::wstring& source, const std::wstring& name);
    std::wstring ListedPackageOf(const std::wstring& uuid);
    // A fetched package put at the target (a file that came there meanwhile
    // stays, and the copy goes), recorded and announced, once the host's check
    // found it a package of the kind its name says; "" when it is none or
    // could not be put there, with `failure` telling the user so (logged
    // once: by the fetch for a refusal, here for the rest). A fetch checks
    // its copy on its own thread: `checked` is what that found, else the
    // check runs here.
    struct Checked {
        bool done = false;
        std::wstring wrong;
        SkinPackageInfo read;
    };
    std::wstring InstallSkin(Helpers::WebFileFetch& fetch, const std::wstring& source, const std::wstring& referrer,
                             const std::wstring& target, std::wstring& failure, const Checked* checked = nullptr);
    // A fetched visual file under a free name in the visual folder, announced;
    // "" when it could not be put there, or when it is no picture or movie
    // the scene shows (refused: the fetch's failure names its address).
    std::wstring PlaceVisualFile(Helpers::WebFileFetch& fetch, const std::wstring& name);
    std::wstring FreeVisualPath(std::wstring& name);
    void StopUploads();
    void ReleaseReachability();

    IOnlineHost& mHost;
    std::wstring mEventUrl;
    std::shared_ptr<Uploads> mUploads;

    // Starts and lets go the upload thread.
    std::mutex mThreadLock;
    Helpers::WorkerThread mUploadThread{L"upload"};
    // From Initialize to Close the service's reachability is kept current.
    bool mHoldsReachability = false;

    // Last: it goes first, and its jobs use what is above.
    std::unique_ptr<ListImportQueue> mFetches;
};

}  // namespace Sonvia::Services
