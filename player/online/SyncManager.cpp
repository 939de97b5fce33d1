/*
 * Moves packages, playlists, events and visual files between this machine and the online service.
 * Uploads wait in a queue that one background thread works off; its state is shared with the
 * thread, so it can outlive the manager. Downloads either block the calling thread or are posted
 * to a fetch queue, and both ways end in the same placing steps, which fire the same events.
 * Initialize reads the event address and clears the stop flag; Close sets that flag and lets the
 * upload thread go without waiting.
 */
#include "SyncManager.h"

#include "FileSystemPath.h"
#include "GuiThreadCall.h"
#include "IOnlineHost.h"
#include "LoginCookies.h"
#include "OnlineSettings.h"
#include "SafeFileName.h"
#include "ServiceReachability.h"
#include "VisualFileSignature.h"
#include "SyncEventArgs.h"
#include "ILibrary.h"
#include "LibrarySession.h"
#include "errors/WebException.h"
#include "helpers/CoreLog.h"
#include "helpers/Guid.h"
#include "helpers/LogText.h"
#include "helpers/TemporaryBeside.h"
#include "helpers/TemporaryFiles.h"
#include "helpers/Utf8Text.h"
#include "manager/ListImportQueue.h"
#include "manager/PackageNames.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <unistd.h>

namespace Sonvia::Services {
namespace {

namespace fs = std::filesystem;

fs::path Native(const std::wstring& path)
{
    return sonvia::ToPath(path);
}

// An empty path, a folder and a path whose status cannot be read all count as no file. The
// download methods use this to tell a local source from an address to fetch.
bool IsFile(const std::wstring& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(Native(path), error);
}

// Unlike IsFile, a folder counts too, so a name taken by a folder is not mistaken for a free one.
bool Exists(const std::wstring& path)
{
    std::error_code error;
    return fs::exists(Native(path), error);
}

// Whether the two files hold the same bytes.
bool SameBytes(const std::wstring& first, const std::wstring& second)
{
    std::error_code error;
    // Files of different length are told apart without reading them.
    const auto size = fs::file_size(Native(first), error);
    if (error || size != fs::file_size(Native(second), error) || error)
        return false;
    std::ifstream a(Native(first), std::ios::binary);
    std::ifstream b(Native(second), std::ios::binary);
    char left[64 * 1024];
    char right[sizeof left];
    // Both files are read in step. For 100000 bytes the first round compares 65536 and the second
    // 34464; that short read sets eof and ends the loop.
    while (a && b) {
        a.read(left, sizeof left);
        b.read(right, sizeof right);
        if (a.gcount() != b.gcount() || !std::equal(left, left + a.gcount(), right))
            return false;
    }
    // A file that could not be opened, or failed partway, ends the loop without eof and so does
    // not count as the same.
    return a.eof() && b.eof();
}

std::wstring Lowered(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

const Helpers::WebFileFetch::Kind EchoverseFile{L"Echoverse", L"Echoverse", L"package", L"Sync Manager",
                                                SyncManager::MaxEchoverseBytes};
const Helpers::WebFileFetch::Kind AddOnPackageFile{L"package", L"package", L"package", L"Sync Manager",
                                                   SyncManager::MaxAddOnPackageBytes};
const Helpers::WebFileFetch::Kind VisualFile{L"picture", L"picture or movie", L"visual", L"Sync Manager",
                                             SyncManager::MaxVisualFileBytes};

// Whatever lacks ".sns" falls to the add-on kind, so only names that PackageFileName has accepted
// should come here.
const Helpers::WebFileFetch::Kind& PackageKind(const std::wstring& name)
{
    return Net::HasEchoverseExtension(name) ? EchoverseFile : AddOnPackageFile;
}

// Must split names just as PackageKind does, or a package would be fetched as one kind and checked
// as the other.
IOnlineHost::PackageKind CheckedKind(const std::wstring& name)
{
    return Net::HasEchoverseExtension(name) ? IOnlineHost::PackageKind::Echoverse : IOnlineHost::PackageKind::AddOn;
}

// The extension a fetched copy of the file ends in.
std::wstring CopyExtension(const std::wstring& name)
{
    // "photo.JPG" is tested as "jpg"; a name without a dot gives an empty extension.
    const size_t dot = name.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : Lowered(name.substr(dot + 1));
    return Helpers::WebFileFetch::IsPlainExtension(extension) ? extension : std::wstring(L"part");
}

// The package's file name in the skins folder; "" (logged) when the source
// names no one safe package file.
std::wstring PackageFileName(const std::wstring& source)
{
    const std::wstring name = Net::WebClient::GetFileName(source);
    // The callers append this name to the skins folder, so a separator or ".." must not get past
    // this test.
    if (Net::IsSafeFileName(name) && Net::HasPackageExtension(name))
        return name;
    if (!name.empty())
        Helpers::CoreLog::LogError(L"Sync Manager: not an Echoverse package name: " + Helpers::LogQuoted(name));
    return std::wstring();
}

// The name a visual file gets: the source's, unless that is no GUID, then a
// new GUID's with the source's extension; "" (logged when not empty) when
// there is none or it is no safe file name.
std::wstring VisualFileName(const std::wstring& source)
{
    std::wstring name = Net::WebClient::GetFileName(source);
    if (name.empty())
        return std::wstring();
    const size_t dot = name.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
    Guid guid;
    // A name whose stem parses as a GUID is kept; "cat.png" becomes a new GUID followed by ".png".
    // Without a dot the whole name is the stem, since substr takes npos as "to the end".
    if (!guid.Parse(name.substr(0, dot).c_str())) {
        guid.Generate();
        name = guid.GetText() + (dot == std::wstring::npos ? L"" : L"." + extension);
    }
    // Tested after the renaming, because the extension still comes from the source even when the
    // stem is new.
    if (!Net::IsSafeFileName(name)) {
        Helpers::CoreLog::LogError(L"Sync Manager: not a visual file name: " + Helpers::LogQuoted(name));
        return std::wstring();
    }
    return name;
}

// Comes from the cookie kept for "HomeUrl"; UploadItem takes an empty name to mean that nobody is
// logged in.
std::wstring LoginUserName()
{
    return Net::LoginCookies::GetValue(Net::OnlineSettings::Get(Net::OnlineSettings::HomeUrl),
                                       Net::LoginCookies::UserNameCookie());
}

void LogRefusedLocalSource(const std::wstring& source)
{
    Helpers::CoreLog::LogError(L"Sync Manager: a local file was refused as a download source: " +
                               Helpers::LogQuoted(source));
}

}  // namespace

// DownloadSkin returns this in place of a path when the server answered with an HTTP error, so a
// caller must compare with it before using the result as a path.
const wchar_t* const SyncManager::NotFound = L"NOT FOUND";

// What the upload thread works with. The thread holds its own share of this object and never
// touches the SyncManager, which may be destroyed while an upload is still ending. The client
// keeps the address of `stopping`, so the two must live and die together.
struct SyncManager::Uploads {
    explicit Uploads(IOnlineHost& onlineHost) : host(onlineHost), client(false) { client.SetAbortFlag(&stopping); }

    // The upload thread's body.
    void Entry();
    bool UploadItem(const UploadRequest& request);
    // Stopping (queue lock held): the requests not sent go, and so do the
    // files written for the playlist requests among them, which nothing sends now.
    void DropQueue();

    // A host outlives every service.
    IOnlineHost& host;
    Net::WebClient client;
    std::atomic<bool> stopping{false};

    std::mutex queueLock;
    // The request being sent stays at the front until its upload is over.
    std::deque<UploadRequest> queue;
    // The paths of the requests in the queue, the one being sent included. It changes under the
    // same lock as the queue: a path left behind would be refused from then on.
    std::set<std::wstring> queuedPaths;
    // The upload thread works the queue off or reports its end; cleared as the
    // thread's last act (queue lock).
    bool uploading = false;
};

SyncManager::SyncManager(IOnlineHost& host)
    : mHost(host),
      mUploads(std::make_shared<Uploads>(host)),
      mFetches(std::make_unique<ListImportQueue>([&host] { host.RunPendingCalls(); }, L"download from the web"))
{
}

SyncManager::~SyncManager()
{
    // The same steps as Close, which may have run before. The finishing callbacks of the fetch
    // queue use this manager, so the queue is closed while the members still exist.
    mFetches->Close();
    StopUploads();
    ReleaseReachability();
}

void SyncManager::Initialize()
{
    // Close leaves the flag set, and Queue refuses everything while it is; clearing it lets a
    // closed manager be used again.
    mUploads->stopping = false;
    // Read once: a changed setting reaches UploadEvents only with the next Initialize.
    mEventUrl = Net::OnlineSettings::Get(Net::OnlineSettings::EventUrl);
    // ServiceReachability counts its holders, so a repeated Initialize must not take a second hold
    // that the single Stop would leave behind.
    if (!mHoldsReachability) {
        Net::ServiceReachability::Start();
        mHoldsReachability = true;
    }
}

void SyncManager::Close()
{
    mFetches->Close();
    StopUploads();
    ReleaseReachability();
}

void SyncManager::ReleaseReachability()
{
    // Without the flag, Close followed by the destructor would call Stop twice and give up a hold
    // that belongs to someone else.
    if (mHoldsReachability) {
        mHoldsReachability = false;
        Net::ServiceReachability::Stop();
    }
}

void SyncManager::StopUploads()
{
    // This is also the abort flag of the upload client and of the downloads that block their
    // caller, so those end early too. Posted fetches watch the fetch queue's own flag instead.
    mUploads->stopping = true;
    // An upload under way ends soon; nothing waits for it.
    std::lock_guard<std::mutex> guard(mThreadLock);
    // The lock keeps this apart from a Start that Queue makes on another thread.
    mUploadThread.LetGo();
}

bool SyncManager::QueueSkinUpload(const std::wstring& path, bool isPrivate)
{
    UploadRequest request;
    // Without a library the name stays empty and the upload still goes ahead: the name is used
    // only in the status line and the error message.
    if (API::ILibrary* library = mHost.GetLibrary()) {
        LibrarySession session(*library);
        request.name = library->GetSkinName(path);
    }
    request.path = path;
    request.isPrivate = isPrivate;
    // The address is taken when the request is queued, so a later change of the setting does not
    // redirect requests already waiting.
    request.address = Net::OnlineSettings::Get(Net::OnlineSettings::UploadUrl);
    request.kind = UploadRequest::Echoverse;
    return Queue(std::move(request));
}

// The file is given up to the upload: UploadItem removes it once sending has been tried, and
// DropQueue removes it when it will not be sent. Pass a file written for this purpose, not one the
// user keeps.
bool SyncManager::QueuePlaylistUpload(const std::wstring& name, const std::wstring& path, bool isPrivate)
{
    UploadRequest request;
    request.name = name;
    request.path = path;
    request.isPrivate = isPrivate;
    request.address = Net::OnlineSettings::Get(Net::OnlineSettings::PlaylistUploadUrl);
    request.kind = UploadRequest::Playlist;
    return Queue(std::move(request));
}

bool SyncManager::Queue(UploadRequest request)
{
    Uploads& uploads = *mUploads;
    {
        std::lock_guard<std::mutex> guard(uploads.queueLock);
        // The path alone is the key: a second request for a file that waits or is being sent is
        // refused, even with another name or privacy. `stopping` is tested first, so a request
        // refused for that reason leaves no path in the set.
        if (uploads.stopping || !uploads.queuedPaths.insert(request.path).second)
            return false;
        uploads.queue.push_back(std::move(request));
        if (uploads.uploading)
            return true;  // the running thread takes it
        // Set under the lock that the thread holds when it finds the queue empty and clears the
        // flag. So either the running thread sees the new request or a new thread is started for
        // it.
        uploads.uploading = true;
    }
    // One that has ended its last round only returns: it is let go.
    std::lock_guard<std::mutex> guard(mThreadLock);
    mUploadThread.Start([uploads = mUploads] { uploads->Entry(); });
    return true;
}

// Stays true after the last file is sent, until EndProgress has returned and the thread has found
// nothing more to do.
bool SyncManager::IsUploading()
{
    std::lock_guard<std::mutex> guard(mUploads->queueLock);
    return mUploads->uploading;
}

// Works in rounds: the inner loop sends until the queue is empty, the progress display is closed,
// and a last look under the lock decides between ending and another round.
void SyncManager::Uploads::Entry()
{
    // The thread counts as uploading until its last call that waits for the
    // GUI thread (EndProgress) is over: a queue operation on the GUI thread
    // never starts a second thread while one waits for it, and what it
    // queues meanwhile is taken by this thread in another round.
    for (;;) {
        bool hadWork;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            // Decided once for the round, so that BeginProgress and EndProgress stay paired even
            // when the queue or the stop flag changes in between.
            hadWork = !queue.empty() && !stopping;
        }
        if (hadWork)
            host.BeginProgress();
        for (;;) {
            UploadRequest request;
            {
                std::lock_guard<std::mutex> guard(queueLock);
                if (stopping)
                    DropQueue();
                if (queue.empty())
                    break;
                // A copy, so the lock is not held while the file is sent and Queue does not have
                // to wait for the network.
                request = queue.front();
            }
            UploadItem(request);
            std::lock_guard<std::mutex> guard(queueLock);
            if (!queue.empty())
                queue.pop_front();
            // From here on the same file can be queued again, whether its upload worked or not.
            queuedPaths.erase(request.path);
        }
        if (hadWork)
            host.EndProgress();
        std::lock_guard<std::mutex> guard(queueLock);
        // Requests may have come in during EndProgress, and a stop after them; dropping them lets
        // the thread end instead of starting another round.
        if (stopping)
            DropQueue();
        if (queue.empty()) {
            uploading = false;
            return;
        }
    }
}

void SyncManager::Uploads::DropQueue()
{
    // Runs on the upload thread between two items, so no file is removed while it is being sent.
    // An Echoverse request names the user's own package, which must stay.
    for (const UploadRequest& request : queue) {
        if (request.kind == UploadRequest::Playlist)
            Helpers::TemporaryFiles::Remove(sonvia::PathBytes(request.path));
    }
    queue.clear();
    queuedPaths.clear();
}

// Sends one file as a form and blocks until the answer is in. Entry ignores the result and drops
// the request either way, so a failed upload is not tried again.
bool SyncManager::Uploads::UploadItem(const UploadRequest& request)
{
    // The file may have been deleted or moved since it was queued.
    if (!IsFile(request.path))
        return false;
    if (LoginUserName().empty())
        return false;  // nobody is logged in: nothing to say

    const int status = host.PushStatus(L"Uploading " + request.name);
    client.SetTextField(L"formids", L"uploadFile,isPrivate");
    client.SetTextField(L"submitmode", L"submit");
    client.SetTextField(L"submitname", L"");
    // A public file leaves the field out instead of sending "off", as an HTML form does with an
    // unticked box.
    if (request.isPrivate)
        client.SetTextField(L"isPrivate", L"on");
    client.SetFilePart(L"uploadFile", request.path, L"application/octet-stream");

    bool uploaded = false;
    try {
        uploaded = client.PostForm(Helpers::ToUtf8(request.address).c_str(), false);
        if (uploaded && !request.isPrivate) {
            // The library and the Echoverse manager belong to the GUI thread.
            IOnlineHost& onlineHost = host;
            const std::wstring& path = request.path;
            Net::RunOnGuiThread([&onlineHost, &path] { onlineHost.SetSkinShared(path, 1); });
        }
    } catch (const WebException& error) {
        // Clears what this request set, so that its private mark or file part cannot go out with
        // the next one.
        client.ClearForm();
        // A failure that comes while stopping is not shown, since the abort flag itself makes a
        // transfer fail.
        if (error.GetResultCode() == CURLE_WRITE_ERROR) {
            uploaded = true;  // sent; only the answer could not be kept
        } else if (!stopping) {
            host.ShowMessage(L"Error uploading file: " + Helpers::LogLine(request.name));
        }
    } catch (const Exception& error) {
        client.ClearForm();
        Helpers::CoreLog::LogError(L"Sync Manager: " + error.GetMessage());
    }
    // Both handlers fall through to here instead of returning: the status line must be cleared,
    // and a playlist's file removed, after a failure too.
    host.ClearStatus(status);

    if (request.kind == UploadRequest::Playlist)
        Helpers::TemporaryFiles::Remove(sonvia::PathBytes(request.path));
    return uploaded;
}

// True tells the caller that nothing is left to send, which includes an empty document. A refused
// address and a failed post both give false and a trace line, with no message to the user.
bool SyncManager::UploadEvents(const std::wstring& document)
{
    Helpers::CoreLog::LogTrace(L"Beginning event upload");
    if (document.empty())
        return true;
    const std::string address = Helpers::ToUtf8(mEventUrl);
    // The events name the user: they go to the service over https only.
    if (!Net::LoginCookies::MaySendTo(address)) {
        Helpers::CoreLog::LogTrace(L"The event address is not the online service over https; the events are kept");
        return false;
    }
    bool sent = false;
    Net::WebClient& client = mUploads->client;
    client.SetTextField(L"xr", document);
    try {
        sent = client.PostForm(address.c_str(), true);
    } catch (const Exception&) {
        sent = false;
    }
    Helpers::CoreLog::LogTrace(sent ? L"Event data sent successfully" : L"An error occurred while sending event data");
    return sent;
}

bool SyncManager::CopyLocal(const std::wstring& source, const std::wstring& target)
{
    if (Lowered(source) == Lowered(target))
        return true;
    // Copied beside the target and renamed, so no half copy ever bears its name.
    std::string made;
    // Make creates the file and returns it open, but only its name is needed: the descriptor is
    // closed at once and copy_file overwrites the empty file by path. Being beside the target
    // keeps the later rename within one file system.
    const int descriptor = Helpers::TemporaryBeside::Make(sonvia::PathBytes(target), 0600, made);
    std::error_code error;
    if (descriptor < 0)
        error.assign(errno, std::generic_category());
    else
        ::close(descriptor);
    const fs::path part(made);
    // Each step runs only if the ones before it worked, so the error logged below is the first
    // one.
    if (!error)
        fs::copy_file(Native(source), part, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(part, Native(target), error);
    if (error) {
        // The clean-up gets an error code of its own, or it would overwrite the one about to be
        // logged.
        std::error_code ignored;
        if (!made.empty())
            fs::remove(part, ignored);
        Helpers::CoreLog::LogError(L"Sync Manager: could not copy " + Helpers::LogQuoted(source) + L" to " +
                                   Helpers::LogQuoted(target) + L": " +
                                   Helpers::FromUtf8(error.message()));
        return false;
    }
    mHost.OnFileCopied(target);
    return true;
}

bool SyncManager::MoveInto(const std::wstring& copy, const std::wstring& target)
{
    std::error_code error;
    // On POSIX a rename replaces a file already at the target, so the callers look for a free
    // target first.
    fs::rename(Native(copy), Native(target), error);
    if (!error)
        return true;
    // A rename cannot cross file systems, and the temporary folder may lie on another one than the
    // target.
    if (error == std::errc::cross_device_link)
        return CopyLocal(copy, target);
    Helpers::CoreLog::LogError(L"Sync Manager: could not move " + Helpers::LogQuoted(copy) + L" to " +
                               Helpers::LogQuoted(target) + L": " + Helpers::FromUtf8(error.message()));
    return false;
}

// Blocks the calling thread until the package is in place. Returns its path in the skins folder,
// NotFound after an HTTP error, or an empty text for other failures. With local sources allowed,
// the path may be that of a package listed under another name.
std::wstring SyncManager::DownloadSkin(const std::wstring& source, const std::wstring& referrer, LocalSource local)
{
    const std::wstring name = PackageFileName(source);
    if (name.empty())
        return std::wstring();
    // The user's own file: the one it names loads, never another of its name.
    if (local == LocalSource::Allowed && IsFile(source))
        return CopyUsersPackage(source, name);

    const std::wstring target = mHost.GetSkinsFolder() + L"/" + name;
    // Matched by name alone: a package already there is returned without a fetch, and
    // SkinDownloaded is not fired.
    if (Exists(target))
        return target;

    if (IsFile(source)) {
        if (local != LocalSource::Allowed) {
            LogRefusedLocalSource(source);
            return std::wstring();
        }
        if (!CopyLocal(source, target))
            return std::wstring();
        SyncEventArgs args(target);
        SkinDownloaded.Fire(&args, false);
        return target;
    }

    Helpers::WebFileFetch fetch(PackageKind(name), Net::WebClient::FileTransfer(), mHost.GetTempFolder());
    // A fetch that fails, or brings what the check refuses, has told the log itself.
    if (!fetch.Run(source, CopyExtension(name), &mUploads->stopping))
        return fetch.WasHttpError() ? NotFound : std::wstring();
    // The text is not passed on here, where an empty path is the only sign of failure; FetchSkin
    // hands it to its caller.
    std::wstring failure;
    return InstallSkin(fetch, source, referrer, target, failure);
}

// The last step of both DownloadSkin and FetchSkin. `checked` carries the result of a check made
// on the fetch thread; when it is null or not done, the package is checked here. An empty return
// comes with `failure` filled in.
std::wstring SyncManager::InstallSkin(Helpers::WebFileFetch& fetch, const std::wstring& source,
                                      const std::wstring& referrer, const std::wstring& target,
                                      std::wstring& failure, const Checked* checked)
{
    // Another download may have put the package there while this one ran; that file is used and
    // the new copy is not placed.
    if (Exists(target))
        return target;
    // Only a package goes into the skins folder: any other answer would stand
    // there for its address, and asking again would fetch nothing.
    const bool readAlready = checked != nullptr && checked->done;
    const std::wstring why = readAlready ? checked->wrong : mHost.CheckPackage(fetch.GetPath(), CheckedKind(target));
    if (!why.empty()) {
        fetch.Refuse(why);
        failure = fetch.GetFailure();
        return std::wstring();
    }
    if (!MoveInto(fetch.GetPath(), target)) {
        failure = std::wstring(L"The ") + PackageKind(target).noun + L" \"" + Helpers::LogLine(source) +
                  L"\" could not be put in the Echoverses folder.";
        mHost.LogEngineError(failure);
        return std::wstring();
    }
    fetch.Release();
    // An add-on package (".sna") is installed by the playlist manager; it is no Echoverse.
    if (Net::HasEchoverseExtension(target)) {
        // The entry gets the source address when there is no referrer. What the earlier check read
        // is handed over as well, or null when the check was made here.
        mHost.AddSkin(target, referrer.empty() ? source : referrer, readAlready ? &checked->read : nullptr);
        mHost.SetSkinShared(target, 1);
    }
    SyncEventArgs args(target);
    SkinDownloaded.Fire(&args, false);
    return target;
}

// Returns the path the package is going to have, which is no proof that it is there: only `done`
// tells. For a refused source and for a package already in the folder, `done` runs before this
// method returns, so the caller must be ready for it.
std::wstring SyncManager::FetchSkin(const std::wstring& source, const std::wstring& referrer,
                                    Helpers::FetchDone done)
{
    const std::wstring name = PackageFileName(source);
    if (name.empty() || IsFile(source)) {
        if (!name.empty())
            LogRefusedLocalSource(source);
        done(Helpers::FetchedFile());
        return std::wstring();
    }
    const std::wstring target = mHost.GetSkinsFolder() + L"/" + name;
    if (Exists(target)) {
        Helpers::FetchedFile there;
        there.path = target;
        done(there);
        return target;
    }

    // Shared, because both posted callbacks use it after this method has returned.
    auto fetch = std::make_shared<Helpers::WebFileFetch>(PackageKind(name), Net::WebClient::FileTransfer(),
                                                         mHost.GetTempFolder());
    const std::atomic<bool>* stop = mFetches->GetStopFlag();
    const std::wstring extension = CopyExtension(name);
    // What came is checked where it came, away from the GUI thread.
    auto checked = std::make_shared<Checked>();
    // Obtained before posting, so that the step on the fetch thread needs no call to the host.
    IOnlineHost::PackageChecker check = mHost.GetPackageChecker(CheckedKind(target));
    mFetches->Post([fetch, source, extension, stop, check, checked] {
                       // After a failed fetch, or without a checker, `done` stays false;
                       // InstallSkin then checks whatever file there is.
                       if (!fetch->Run(source, extension, stop) || fetch->GetPath().empty() || !check)
                           return;
                       checked->wrong = check(fetch->GetPath(), stop, &checked->read);
                       // Set only after the check has returned: once it is true, InstallSkin takes
                       // an empty `wrong` as approval.
                       checked->done = true;
                   },
                   [this, fetch, source, referrer, target, checked, done = std::move(done)] {
                       Helpers::FetchedFile result;
                       if (fetch->GetPath().empty()) {
                           result.failure = fetch->GetFailure();
                           result.httpError = fetch->WasHttpError();
                       } else {
                           result.path = InstallSkin(*fetch, source, referrer, target, result.failure, checked.get());
                       }
                       // Clears away a copy that was refused or not needed; one that InstallSkin
                       // placed has been released before.
                       fetch->Remove();
                       done(result);
                   },
                   ListImportQueue::Order::NotHolding);
    return target;
}

std::wstring SyncManager::CopyUsersPackage(const std::wstring& source, const std::wstring& name)
{
    const std::wstring folder = mHost.GetSkinsFolder() + L"/";
    std::wstring uuid;
    bool uuidRead = false;
    // "name", "name (2)", ... : the first that holds this package is used,
    // else one of this Echoverse listed under another name, else the first
    // free one gets a copy.
    std::set<std::wstring> used;
    // Asks the host at most once, and only when the UUID is needed. The separate flag tells "not
    // read yet" from "has none".
    const auto readUuid = [&] {
        if (!uuidRead)
            uuid = mHost.GetPackageUuid(source);
        uuidRead = true;
        return uuid;
    };
    for (;;) {
        // The loop counts on Unique to give another name each round; `used` is what carries over
        // from one round to the next.
        const std::wstring target = folder + Services::PackageNames::Unique(name, used);
        if (!Exists(target)) {
            // The same Echoverse under another name is the one used: a copy
            // would list it twice.
            const std::wstring listed = ListedPackageOf(readUuid());
            if (!listed.empty())
                return listed;
            if (!CopyLocal(source, target))
                return std::wstring();
            SyncEventArgs args(target);
            SkinDownloaded.Fire(&args, false);
            return target;
        }
        // Needs no UUID, so it also recognises a package that has none.
        if (SameBytes(source, target))
            return target;
        // The same UUID counts as the same Echoverse even when the bytes differ: the file in the
        // folder is used and the user's is not copied. `uuid` is filled in by the readUuid call on
        // the left, so the order of the two tests matters.
        if (!readUuid().empty() && mHost.GetPackageUuid(target) == uuid)
            return target;
    }
}

// A package of the Echoverse `uuid` the Echoverse lists already show from
// the Echoverses folder: its library row names it, and its manifest still
// does. "" when there is none.
std::wstring SyncManager::ListedPackageOf(const std::wstring& uuid)
{
    API::ILibrary* library = mHost.GetLibrary();
    // An empty UUID would match each row that has none, because a missing column value is read as
    // "".
    if (uuid.empty() || library == nullptr)
        return std::wstring();
    const std::wstring folder = mHost.GetSkinsFolder() + L"/";
    // Locations are collected first and the packages opened afterwards, so the library session
    // covers only the query.
    std::vector<std::wstring> rows;
    {
        LibrarySession session(*library);
        for (CppSQLite3Query skins = library->QuerySkins(); !skins.eof(); skins.nextRow()) {
            const std::wstring location = Helpers::FromUtf8(skins.getStringField("LOCATION", ""));
            // Only files directly in the folder count: for the folder "/s/", "/s/a.sns" passes and
            // "/s/x/a.sns" fails on its further slash.
            if (Helpers::FromUtf8(skins.getStringField("UUID", "")) == uuid &&
                location.compare(0, folder.size(), folder) == 0 &&
                location.find(L'/', folder.size()) == std::wstring::npos)
                rows.push_back(location);
        }
    }
    for (const std::wstring& location : rows) {
        // A row can be out of date: its file may be gone or replaced by another package.
        if (IsFile(location) && mHost.GetPackageUuid(location) == uuid)
            return location;
    }
    return std::wstring();
}

// Finds a name not yet taken: with "a.png" and "a_1.png" present it gives "a_2.png", always
// counting from the first stem. `name` is changed to match the path, because the callers send it
// with OnPreview.
std::wstring SyncManager::FreeVisualPath(std::wstring& name)
{
    const std::wstring folder = mHost.GetVisualFolder() + L"/";
    const size_t dot = name.rfind(L'.');
    const std::wstring stem = name.substr(0, dot);
    const std::wstring suffix = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
    std::wstring path = folder + name;
    for (int n = 1; Exists(path); ++n) {
        name = stem + L"_" + std::to_wstring(n) + suffix;
        path = folder + name;
    }
    return path;
}

// Blocks the calling thread. Unlike DownloadSkin it never reuses a file of the same name but gives
// the new one a number, and an HTTP error returns an empty text, not NotFound.
std::wstring SyncManager::DownloadVisualFile(const std::wstring& source, LocalSource local)
{
    std::wstring name = VisualFileName(source);
    if (name.empty())
        return std::wstring();
    if (IsFile(source)) {
        if (local != LocalSource::Allowed) {
            LogRefusedLocalSource(source);
            return std::wstring();
        }
        const std::wstring path = FreeVisualPath(name);
        if (!CopyLocal(source, path))
            return std::wstring();
        // OnPreview carries the bare file name, while SkinDownloaded carries the full path.
        SyncEventArgs args(name);
        OnPreview.Fire(&args, false);
        return path;
    }
    Helpers::WebFileFetch fetch(VisualFile, Net::WebClient::FileTransfer(), mHost.GetTempFolder());
    if (!fetch.Run(source, CopyExtension(name), &mUploads->stopping))
        return std::wstring();
    return PlaceVisualFile(fetch, name);
}

std::wstring SyncManager::PlaceVisualFile(Helpers::WebFileFetch& fetch, const std::wstring& fileName)
{
    // Only what the scene can show goes into the visual folder: a page or
    // junk under a picture's name would stand there as one.
    const std::wstring why = Net::VisualFileProblem(Native(fetch.GetPath()).string());
    if (!why.empty()) {
        fetch.Refuse(why);
        return std::wstring();
    }
    std::wstring name = fileName;
    const std::wstring path = FreeVisualPath(name);
    if (!MoveInto(fetch.GetPath(), path))
        return std::wstring();
    fetch.Release();
    SyncEventArgs args(name);
    OnPreview.Fire(&args, false);
    return path;
}

// `wanted` may be empty; otherwise it is asked once the file has come, before it is placed. When
// it says no, the file is removed and `done` is not called, so a caller must not wait for `done`
// in that case. A refused source calls `done` before this method returns.
void SyncManager::FetchVisualFile(const std::wstring& source, std::function<bool()> wanted, Helpers::FetchDone done)
{
    const std::wstring name = VisualFileName(source);
    if (name.empty() || IsFile(source)) {
        if (!name.empty())
            LogRefusedLocalSource(source);
        done(Helpers::FetchedFile());
        return;
    }
    auto fetch =
        std::make_shared<Helpers::WebFileFetch>(VisualFile, Net::WebClient::FileTransfer(), mHost.GetTempFolder());
    const std::atomic<bool>* stop = mFetches->GetStopFlag();
    const std::wstring extension = CopyExtension(name);
    mFetches->Post([fetch, source, extension, stop] { fetch->Run(source, extension, stop); },
                   [this, fetch, source, name, wanted = std::move(wanted), done = std::move(done)] {
                       Helpers::FetchedFile result;
                       if (fetch->GetPath().empty()) {
                           result.failure = fetch->GetFailure();
                           result.httpError = fetch->WasHttpError();
                       } else if (wanted && !wanted()) {
                           fetch->Remove();
                           return;
                       } else {
                           result.path = PlaceVisualFile(*fetch, name);
                           // A file refused for its content leaves its reason in the fetch. A
                           // failed move is only logged, so a message is made for it here.
                           if (result.path.empty() && !fetch->GetFailure().empty())
                               result.failure = fetch->GetFailure();
                           else if (result.path.empty())
                               result.failure = L"The picture \"" + Helpers::LogLine(source) +
                                                L"\" could not be put in the visual folder.";
                       }
                       fetch->Remove();
                       done(result);
                   },
                   ListImportQueue::Order::NotHolding);
}

// Covers posted fetches only; a download that blocks its caller does not show here.
bool SyncManager::IsFetching() const
{
    return mFetches->IsBusy();
}

bool SyncManager::IsOnline()
{
    return mUploads->client.IsOnline();
}

std::wstring SyncManager::GetLoginUserName()
{
    return LoginUserName();
}

std::wstring SyncManager::GetDownloadEmail()
{
    return Net::LoginCookies::GetValue(Net::OnlineSettings::Get(Net::OnlineSettings::HomeUrl),
                                       Net::LoginCookies::DownloadEmailCookie());
}

// Only the presence of a value counts; a missing cookie and an empty one are the same.
bool SyncManager::HasSslCookie()
{
    return !Net::LoginCookies::GetValue(Net::OnlineSettings::Get(Net::OnlineSettings::HomeUrl),
                                        Net::LoginCookies::SslCookie())
                .empty();
}

}  // namespace Sonvia::Services
