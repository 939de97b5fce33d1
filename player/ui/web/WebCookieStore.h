#pragma once

#include "CookieLookup.h"
#include "ICookieSource.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class wxWindow;

namespace Sonvia::UI::Controls {

// The web views' shared cookie storage, readable from any thread: WebKit
// answers only asynchronously and only on the GUI thread, so the store keeps
// a copy of every cookie, renewed on the GUI thread whenever WebKit reports
// a change (and after each page load). A worker thread that asks while a
// renewal is under way waits for it, a little while at most; the GUI thread
// reads the copy as it is. Cookie values are never logged.
//
// Optionally the cookies are kept in a file (only the user may read it)
// across runs; that has to be said before the first web view exists.
class WebCookieStore : public Net::ICookieSource {
public:
    static WebCookieStore& Get();

    // Before any web view: keep the cookies in this SQLite file (made 0600).
    void SetPersistentFile(const std::string& path);
    // Every web view reports in once it exists (GUI thread); the first one
    // connects the store to WebKit's cookie storage.
    void Attach(wxWindow* webView);
    // Renews the copy (GUI thread).
    void Refresh();
    // Waits (not on the GUI thread) until no renewal is under way; false after the time.
    bool WaitUntilCurrent(int timeoutMilliseconds);

    std::wstring GetCookieValue(const std::wstring& url, const std::wstring& name) override;
    // A copy of what the store holds now.
    std::vector<Web::StoredCookie> GetCookies();

    // Called with WebKit's answer.
    void Receive(std::vector<Web::StoredCookie> cookies);

private:
    WebCookieStore() = default;

    std::mutex mLock;
    std::condition_variable mRenewed;
    std::vector<Web::StoredCookie> mCookies;
    int mPending = 0;
    void* mManager = nullptr;  // WebKitCookieManager
    std::thread::id mGuiThread;
    std::string mPersistentFile;
};

}  // namespace Sonvia::UI::Controls
