#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace Sonvia::Services {

class PlaylistHost;

// A playlist file from the web fetched for reading, away from the GUI thread:
// into a file of its own in the temporary folder (no two fetches share one),
// never longer than MaxBytes, and ended at once by the stop flag. The copy
// goes with the object (or with Remove, once read); a failed fetch leaves no
// file and says why, as the user is told.
class WebListFetch {
public:
    // Far beyond any playlist file: a longer answer is something else.
    static constexpr std::size_t MaxBytes = 8u << 20;

    // folder: the temporary folder, without a trailing separator.
    WebListFetch(PlaylistHost& host, std::wstring folder);
    ~WebListFetch();
    WebListFetch(const WebListFetch&) = delete;
    WebListFetch& operator=(const WebListFetch&) = delete;

    // Fetches the address; the copy ends in `extension` (letters and digits
    // only). True when the copy is there. Any thread.
    bool Run(const std::wstring& address, const std::wstring& extension, const std::atomic<bool>* stop);

    const std::wstring& GetPath() const { return mPath; }
    // "The playlist "<address>" could not be fetched: <why>."; empty after a
    // fetch that succeeded or was stopped.
    const std::wstring& GetFailure() const { return mFailure; }
    bool WasStopped() const { return mStopped; }
    // The copy is the caller's now: the object no longer removes it.
    std::wstring Release();
    void Remove();

    // An extension that can end the copy's name without leading it out of
    // the temporary folder.
    static bool IsPlainExtension(const std::wstring& extension);

private:
    void Fail(const std::wstring& address, const std::wstring& why);

    PlaylistHost& mHost;
    std::wstring mFolder;
    std::wstring mPath;
    std::wstring mFailure;
    bool mStopped = false;
};

}  // namespace Sonvia::Services
