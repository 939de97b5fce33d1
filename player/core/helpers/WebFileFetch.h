#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace Sonvia::Helpers {

// What a fetch from the web brought, handed to whoever asked for it.
struct FetchedFile {
    // The file brought in; "" when it could not be had.
    std::wstring path;
    // What the user is told: the address (without its password) and why; ""
    // when the file came, or when a close ended the fetch.
    std::wstring failure;
    // The server answered with an HTTP error: it has no such file.
    bool httpError = false;
};
using FetchDone = std::function<void(const FetchedFile&)>;

// One file from the web fetched away from the GUI thread: into a file of its
// own in a temporary folder (no two fetches share one), never longer than its
// kind's limit, and ended at once by the stop flag. The copy goes with the
// object (or with Remove) unless the caller takes it (Release), and with the
// program's close when that lets the fetch go (TemporaryFiles); a failed
// fetch leaves no file and says why, as the user is told.
class WebFileFetch {
public:
    // What is fetched, as the user and the log are told of it.
    struct Kind {
        // "The <noun> "<address>" could not be fetched: ..."
        const wchar_t* noun;
        // "... it is larger than <n> MB, which no <whole> is."; "What came
        // from "<address>" is no <whole> that can be read: ..."
        const wchar_t* whole;
        // The copy's name: "<stem>-XXXXXX.<extension>". A start removes the
        // copies a killed run left by their stems (UI::LeftoverFiles lists them).
        const wchar_t* stem;
        // The log line's service name.
        const wchar_t* logName;
        std::size_t maxBytes;
    };
    // The whole resource into the file, or a WebException with the transfer's
    // code, which says why (false: it broke off for no known reason); no file
    // is left behind. One longer than maxBytes fails with
    // WebException::TooLarge, and one under way ends soon after `stop` is set.
    using Transfer = std::function<bool(const std::wstring& address, const std::wstring& path, std::size_t maxBytes,
                                        const std::atomic<bool>* stop)>;

    // folder: the temporary folder, without a trailing separator.
    WebFileFetch(const Kind& kind, Transfer transfer, std::wstring folder);
    ~WebFileFetch();
    WebFileFetch(const WebFileFetch&) = delete;
    WebFileFetch& operator=(const WebFileFetch&) = delete;

    // Fetches the address; the copy ends in `extension` (letters and digits
    // only). True when the copy is there. Once the program closes, nothing is
    // fetched and the fetch counts as stopped. Any thread.
    bool Run(const std::wstring& address, const std::wstring& extension, const std::atomic<bool>* stop);

    const std::wstring& GetPath() const { return mPath; }
    // See FetchedFile::failure; empty after a fetch that succeeded or was stopped.
    const std::wstring& GetFailure() const { return mFailure; }
    bool WasStopped() const { return mStopped; }
    bool WasHttpError() const { return mHttpError; }
    // What came is not what its kind must be (the caller's check said why):
    // the copy goes, and the failure names the address and says so.
    void Refuse(const std::wstring& why);
    // The copy is the caller's now: the object no longer removes it.
    std::wstring Release();
    // Renames the copy onto the path (on the same file system), in place of
    // what was there; false, and the copy gone, when that cannot be done.
    bool MoveTo(const std::wstring& path);
    void Remove();

    // An extension that can end the copy's name without leading it out of
    // the temporary folder.
    static bool IsPlainExtension(const std::wstring& extension);

private:
    void Fail(const std::wstring& address, const std::wstring& why);

    Kind mKind;
    Transfer mTransfer;
    std::wstring mFolder;
    std::wstring mAddress;
    std::wstring mPath;
    std::wstring mFailure;
    bool mStopped = false;
    bool mHttpError = false;
};

}  // namespace Sonvia::Helpers
