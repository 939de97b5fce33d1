#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace Sonvia::Net {

// One GET for a thread other than the GUI thread: into a file of its own in a
// folder (a name no other download shares), never longer than the limit, and
// ended at once by the stop flag. A failed download leaves no file; the file
// goes with the object unless MoveTo has put it in its place.
class TempDownload {
public:
    // folder: without a trailing separator; the file is named
    // "<prefix>-XXXXXX<suffix>".
    TempDownload(std::wstring folder, std::wstring prefix, std::wstring suffix);
    ~TempDownload();
    TempDownload(const TempDownload&) = delete;
    TempDownload& operator=(const TempDownload&) = delete;

    // Limits in seconds in place of the settings' (see WebClient::SetTimeouts).
    void SetTimeouts(long totalSeconds, long connectSeconds)
    {
        mTotalTimeout = totalSeconds;
        mConnectTimeout = connectSeconds;
    }
    // True when the whole answer is in the file. A failure is logged by the
    // web client; the caller shows nothing.
    bool Run(const std::wstring& address, std::size_t maxBytes, const std::atomic<bool>* stop);
    const std::wstring& GetPath() const { return mPath; }
    // Renames the file onto the path, in place of what was there; false
    // (and the file removed) when that cannot be done.
    bool MoveTo(const std::wstring& path);
    void Remove();

private:
    std::wstring mFolder;
    std::wstring mPrefix;
    std::wstring mSuffix;
    std::wstring mPath;
    long mTotalTimeout = 0;
    long mConnectTimeout = 0;
};

}  // namespace Sonvia::Net
