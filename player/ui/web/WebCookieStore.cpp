/*
 * Keeps a copy of WebKit's cookies that other threads can read under mLock. Attach connects to the
 * cookie manager once; from then on each "changed" signal runs Refresh, which starts an
 * asynchronous query, and AllCookies converts the answer and hands it to Receive. mPending counts
 * the queries still unanswered, and mRenewed wakes the threads that wait for it to reach 0. Set
 * the persistent file before the first Attach, which is the one place that reads it.
 */
#include "WebCookieStore.h"

#include "WebKitView.h"

#include <webkit2/webkit2.h>
#include <wx/webview.h>

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace Sonvia::UI::Controls {
namespace {

WebKitCookieManager* Manager(void* manager)
{
    return static_cast<WebKitCookieManager*>(manager);
}

std::vector<Web::StoredCookie> Convert(GList* list)
{
    std::vector<Web::StoredCookie> cookies;
    for (GList* item = list; item != nullptr; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        Web::StoredCookie stored;
        stored.name = soup_cookie_get_name(cookie) != nullptr ? soup_cookie_get_name(cookie) : "";
        stored.value = soup_cookie_get_value(cookie) != nullptr ? soup_cookie_get_value(cookie) : "";
        stored.domain = soup_cookie_get_domain(cookie) != nullptr ? soup_cookie_get_domain(cookie) : "";
        stored.path = soup_cookie_get_path(cookie) != nullptr ? soup_cookie_get_path(cookie) : "/";
        stored.secure = soup_cookie_get_secure(cookie) != FALSE;
        // A session cookie has no expiry date and leaves the field at its default.
        if (SoupDate* expires = soup_cookie_get_expires(cookie))
            stored.expires = static_cast<std::int64_t>(soup_date_to_time_t(expires));
        cookies.push_back(std::move(stored));
    }
    return cookies;
}

void AllCookies(GObject* source, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    // The answer goes to Receive even after an error: without that call mPending would never come
    // down, and each later wait on a worker thread would run its full time.
    GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    if (error != nullptr)
        g_error_free(error);
    WebCookieStore::Get().Receive(Convert(list));
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

void Changed(WebKitCookieManager*, gpointer)
{
    WebCookieStore::Get().Refresh();
}

}  // namespace

WebCookieStore& WebCookieStore::Get()
{
    static WebCookieStore store;
    return store;
}

void WebCookieStore::SetPersistentFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(mLock);
    mPersistentFile = path;
}

void WebCookieStore::Attach(wxWindow* webView)
{
    auto* view = dynamic_cast<wxWebView*>(webView);
    WebKitWebView* web = WebKitView::Native(view);
    if (web == nullptr)
        return;
    std::string file;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Later views stop here, so the signal is connected just once.
        if (mManager != nullptr)
            return;
        mManager = webkit_web_context_get_cookie_manager(webkit_web_view_get_context(web));
        mGuiThread = std::this_thread::get_id();
        file = mPersistentFile;
    }
    if (!file.empty()) {
        // Creating the file before WebKit opens it gives it mode 0600 from the start. open applies
        // the mode only to a new file, so fchmod narrows one that was already there.
        const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (made >= 0) {
            ::fchmod(made, 0600);
            ::close(made);
        }
        webkit_cookie_manager_set_persistent_storage(Manager(mManager), file.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    g_signal_connect(Manager(mManager), "changed", G_CALLBACK(&Changed), nullptr);
    // Refresh takes mLock itself, and the mutex is not recursive, so the block above has to
    // release it first.
    Refresh();
}

void WebCookieStore::Refresh()
{
    void* manager = nullptr;
    {
        std::lock_guard<std::mutex> guard(mLock);
        manager = mManager;
        if (manager == nullptr)
            return;
        ++mPending;
    }
    webkit_cookie_manager_get_all_cookies(Manager(manager), nullptr, &AllCookies, nullptr);
}

void WebCookieStore::Receive(std::vector<Web::StoredCookie> cookies)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mCookies = std::move(cookies);
        // With two queries under way mPending is 2; the first answer brings it to 1 and the
        // waiting threads sleep on, the second brings it to 0 and lets them go.
        if (mPending > 0)
            --mPending;
    }
    mRenewed.notify_all();
}

bool WebCookieStore::WaitUntilCurrent(int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> guard(mLock);
    return mRenewed.wait_for(guard, std::chrono::milliseconds(timeoutMilliseconds), [this] { return mPending == 0; });
}

std::vector<Web::StoredCookie> WebCookieStore::GetCookies()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mCookies;
}

std::wstring WebCookieStore::GetCookieValue(const std::wstring& url, const std::wstring& name)
{
    if (url.empty() || name.empty())
        return std::wstring();
    bool guiThread = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        guiThread = std::this_thread::get_id() == mGuiThread;
    }
    // The GUI thread must not wait, because the answer it would wait for is delivered on that same
    // thread. Before Attach, mGuiThread equals no running thread's id, but nothing is pending then
    // and the wait ends at once. After a timeout the older copy is used.
    if (!guiThread)
        WaitUntilCurrent(2000);
    const std::vector<Web::StoredCookie> cookies = GetCookies();
    return Web::CookieLookup::FindValue(cookies, url, name, static_cast<std::int64_t>(std::time(nullptr)));
}

}  // namespace Sonvia::UI::Controls
