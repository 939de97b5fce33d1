#pragma once

#include "api/IWebClient.h"
#include "helpers/WebFileFetch.h"

#include <atomic>
#include <iosfwd>
#include <map>
#include <string>
#include <thread>
#include <utility>

namespace Sonvia::Net {

class TransferHandle;

// The program's only HTTP client, over libcurl with a fresh handle for every
// operation on the caller's thread. A quiet client answers a failed transfer
// with false (or an empty text); a throwing one raises WebException with the
// libcurl code (0 for failures that are not transfers). Get never raises a
// WebException from either kind. An address to get is sent percent-encoded
// where it holds what a URI may not hold raw (a space, non-ASCII letters).
//
// Downloads into a file are written to "<path>.part" and renamed into place
// only when the whole transfer succeeded: a failed or cut-off transfer leaves
// no file behind (and an earlier file at the path as it was), nor does one
// the program's close lets go (the ".part" is one of its TemporaryFiles).
//
// Form posts carry the text fields, then the file parts, each in name order,
// and the login cookies (only where LoginCookies::MaySendTo allows); the
// server's answer is read and dropped (see MaxAnswerBytes). Every post empties both tables.
//
// Several threads may download through one client at once; the form tables
// belong to the one thread that fills and posts them. No transfer and no
// reachability check runs on the GUI thread (SetGuiThread): the window would
// wait for the server.
class WebClient : public API::IWebClient {
public:
    using TextFields = std::map<std::wstring, std::wstring>;
    // Part name to (file path, content type).
    using FileParts = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

    // The longest text DownloadToString takes.
    static constexpr size_t MaxTextBytes = 64u << 20;
    // The longest answer to a form post that is read (and dropped); a longer
    // one ends the post with CURLE_WRITE_ERROR after the form was sent.
    static constexpr size_t MaxAnswerBytes = 1u << 20;

    explicit WebClient(bool quiet);
    ~WebClient() override;
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Deletes the client (the core hands clients out to their owners).
    int Release() override;
    int GetLastResultCode() override;
    bool Get(const char* url, std::ostream& out) override;
    // Resolves the service's domain and connects to the "HomeUrl" host and
    // port, within a few seconds at most; while the background check runs
    // (ServiceReachability), its answer is waited for instead. On the GUI
    // thread it never waits: the answer the background check found last,
    // false while there is none yet.
    bool IsOnline() override;

    // GET into the file. With maxBytes, a longer answer ends the transfer
    // (also one that only announces its length): no file is left, and it
    // fails with WebException::TooLarge, raised by a throwing client.
    bool DownloadFile(const std::wstring& url, const std::wstring& path, size_t maxBytes = 0);
    // GET into a text (UTF-8); "" when the transfer fails or the answer is
    // longer than MaxTextBytes.
    std::wstring DownloadToString(const char* url);
    // Multipart POST of both tables; true when the transfer succeeded. An
    // exception is swallowed (false) only when `quiet` and the client are
    // both quiet.
    bool PostForm(const char* url, bool quiet);

    void SetTextField(const std::wstring& name, const std::wstring& value) { mTextFields[name] = value; }
    void SetFilePart(const std::wstring& name, const std::wstring& path, const std::wstring& contentType)
    {
        mFileParts[name] = {path, contentType};
    }
    void ClearForm();
    const TextFields& GetTextFields() const { return mTextFields; }
    const FileParts& GetFileParts() const { return mFileParts; }

    // Transfers end (CURLE_ABORTED_BY_CALLBACK) soon after the flag is set;
    // null: they run to their end. The flag must outlive the client's use.
    void SetAbortFlag(const std::atomic<bool>* abort) { mAbort = abort; }
    // Limits of this client's transfers in seconds, in place of the settings'
    // (0 keeps the setting): for a download the user waits for.
    void SetTimeouts(long totalSeconds, long connectSeconds)
    {
        mTotalTimeout = totalSeconds;
        mConnectTimeout = connectSeconds;
    }
    bool IsQuiet() const { return mQuiet; }

    // The thread of the window, named by the shell at start (and by window
    // tests): a transfer or reachability check started on it is logged as an
    // error of its caller (GuiThreadGuard).
    static void SetGuiThread(std::thread::id id);
    // Tests: such a wait aborts the process, telling its address; so does any
    // other the guard tells of (a join there of a worker still at its work).
    static void SetGuiThreadTransfersFatal(bool fatal);

    // What a Helpers::WebFileFetch fetches with: each transfer through a
    // throwing client of its own with the fetch's stop flag, and limits in
    // seconds in place of the settings' (0 keeps the setting). A transfer that
    // ends part-way raises too, with its code (a time-out, a cut connection).
    static Helpers::WebFileFetch::Transfer FileTransfer(long totalSeconds = 0, long connectSeconds = 0);

    // A web address's last path segment, without its query or fragment;
    // else the text after the last '/' (or, without one, after the last
    // '\'). "" when there is none or it is empty.
    static std::wstring GetFileName(const std::wstring& url);

    SONVIA_RESERVED_SLOTS

private:
    bool GetToStream(TransferHandle& handle, const std::string& url, std::ostream& out, size_t limit);
    bool DownloadToFile(TransferHandle& handle, const std::string& url, const std::string& path, size_t maxBytes);
    // Quiet: false; else raises WebException(message, code).
    bool Fail(const TransferHandle& handle, const std::wstring& message, int code);

    const bool mQuiet;
    TextFields mTextFields;
    FileParts mFileParts;
    // Applies SetTimeouts to a transfer.
    void ApplyTimeouts(TransferHandle& handle) const;

    const std::atomic<bool>* mAbort = nullptr;
    long mTotalTimeout = 0;
    long mConnectTimeout = 0;
    std::atomic<int> mLastResultCode{0};
};

}  // namespace Sonvia::Net
