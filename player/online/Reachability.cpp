/*
 * Finds out whether the online service can be reached: its domain must resolve, then a connection
 * to the home address must open. Both steps block, take the same time limit and look at an
 * optional abort flag between waits of at most 50 ms, so another thread can end them early. The
 * lookup has two forms chosen at build time, glibc's getaddrinfo_a or a detached thread, with the
 * same result for the caller.
 */
#include "Reachability.h"

#include "GuiThreadGuard.h"
#include "OnlineSettings.h"
#include "UrlParts.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"

#include <curl/curl.h>
#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// ThreadSanitizer cannot see the thread that getaddrinfo_a starts inside the
// C library (the first allocation there crashes its runtime): built with it,
// a name is looked up on a thread of our own instead.
#if defined(__SANITIZE_THREAD__)
#define SONVIA_LOOKUP_ON_OWN_THREAD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SONVIA_LOOKUP_ON_OWN_THREAD 1
#endif
#endif

namespace Sonvia::Net {
namespace {

#ifdef SONVIA_LOOKUP_ON_OWN_THREAD

// What a lookup thread tells the caller; the thread keeps it while the
// caller may have given up waiting.
struct OwnLookup {
    // Guards done and state, which the lookup thread sets together before it notifies.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    int state = EAI_SYSTEM;
};

bool LookUp(const std::string& name, long timeoutMs, const std::atomic<bool>* abort)
{
    auto lookup = std::make_shared<OwnLookup>();
    try {
        // The thread holds its own reference and a copy of the name, because getaddrinfo cannot be
        // cancelled and may return long after the caller has left.
        std::thread([lookup, name] {
            addrinfo hints{};
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* result = nullptr;
            const int state = getaddrinfo(name.c_str(), nullptr, &hints, &result);
            if (result != nullptr)
                freeaddrinfo(result);
            std::lock_guard<std::mutex> guard(lookup->lock);
            lookup->state = state;
            lookup->done = true;
            lookup->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> guard(lookup->lock);
    // Testing done again after each wait makes a spurious wake-up harmless.
    while (!lookup->done) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end || (abort != nullptr && abort->load()))
            return false;
        // Short slices, so an abort is seen soon.
        lookup->ended.wait_until(guard, std::min(end, now + std::chrono::milliseconds(50)));
    }
    return lookup->state == 0;
}

#else

// A name lookup that glibc runs on its own thread. One that cannot be
// cancelled is kept here until glibc is done with it.
struct Lookup {
    // The request points at name and hints, so all three share one heap object, whose address
    // stays the same when its unique_ptr is moved.
    std::string name;
    addrinfo hints{};
    gaicb request{};
};

std::mutex& AbandonedLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<Lookup>>& Abandoned()
{
    static std::vector<std::unique_ptr<Lookup>> abandoned;
    return abandoned;
}

// Call it only once the request is no longer in progress. Clearing the pointer makes a second call
// harmless.
void Finish(Lookup& lookup)
{
    if (lookup.request.ar_result != nullptr) {
        freeaddrinfo(lookup.request.ar_result);
        lookup.request.ar_result = nullptr;
    }
}

// Frees the abandoned lookups that have ended meanwhile.
void ReapAbandoned()
{
    std::lock_guard<std::mutex> guard(AbandonedLock());
    auto& abandoned = Abandoned();
    abandoned.erase(std::remove_if(abandoned.begin(), abandoned.end(),
                                   [](std::unique_ptr<Lookup>& lookup) {
                                       // glibc may still write into a request in progress, so that
                                       // one stays in the list.
                                       if (gai_error(&lookup->request) == EAI_INPROGRESS)
                                           return false;
                                       Finish(*lookup);
                                       return true;
                                   }),
                    abandoned.end());
}

bool LookUp(const std::string& name, long timeoutMs, const std::atomic<bool>* abort)
{
    // Abandoned lookups are freed only here, when the next lookup begins.
    ReapAbandoned();
    auto lookup = std::make_unique<Lookup>();
    lookup->name = name;
    // One socket type keeps each address from being returned once per type.
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->request.ar_name = lookup->name.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* requests[] = {&lookup->request};
    // Returns at once; a failure here means nothing was queued, so the lookup can be freed on
    // return.
    if (getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0)
        return false;

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int state = EAI_INPROGRESS;
    while ((state = gai_error(&lookup->request)) == EAI_INPROGRESS) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (abort != nullptr && abort->load()))
            break;
        // Short slices, so an abort is seen soon.
        const long slice = std::min<long>(left.count(), 50);
        // A slice of 50 ms becomes 0 seconds and 50,000,000 nanoseconds.
        timespec wait{slice / 1000, (slice % 1000) * 1000000L};
        const gaicb* waiting[] = {&lookup->request};
        // The result is not needed: the loop condition asks gai_error again, whatever ended the
        // wait.
        gai_suspend(waiting, 1, &wait);
    }
    if (state == EAI_INPROGRESS) {
        // Only EAI_CANCELED says that glibc has let go of the request. Otherwise its memory must
        // outlive this call, so the list takes it over.
        if (gai_cancel(&lookup->request) != EAI_CANCELED) {
            std::lock_guard<std::mutex> guard(AbandonedLock());
            Abandoned().push_back(std::move(lookup));
        }
        return false;
    }
    Finish(*lookup);
    return state == 0;
}

#endif

// The setting counts in seconds: 5 gives 5000 ms if that is below LongestWaitMs. Zero, a negative
// number or a larger value gives LongestWaitMs.
long WaitLimitMs()
{
    const long connection = OnlineSettings::LeadingNumber(OnlineSettings::Get(OnlineSettings::ConnectionTimeout));
    if (connection > 0 && connection * 1000 < Reachability::LongestWaitMs)
        return connection * 1000;
    return Reachability::LongestWaitMs;
}

// Opens (and closes) a connection to the URL's host and port; looks at the
// abort flag every few milliseconds meanwhile.
bool Connects(const std::string& url, long timeoutMs, const std::atomic<bool>* abort)
{
    CURLM* multi = curl_multi_init();
    CURL* handle = curl_easy_init();
    if (multi == nullptr || handle == nullptr) {
        curl_easy_cleanup(handle);
        curl_multi_cleanup(multi);
        return false;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Ends the transfer once the connection is set up, without sending a request.
    curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
    // Keeps libcurl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Removed in the middle of a name lookup, the handle ends at once.
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_multi_add_handle(multi, handle);
    bool connected = false;
    // Starts at 1 so that the first perform call happens; after that libcurl updates it.
    int running = 1;
    while (running > 0 && !(abort != nullptr && abort->load())) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    int left = 0;
    // A running count of 0 tells only that the transfer ended; how it ended is in its message.
    // After an abort in mid-transfer there is no such message and connected stays false.
    while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            connected = message->data.result == CURLE_OK;
    }
    // The handle leaves the multi handle before either is cleaned up, the order libcurl asks for.
    curl_multi_remove_handle(multi, handle);
    curl_easy_cleanup(handle);
    curl_multi_cleanup(multi);
    // An abort that arrives after the connection succeeded still makes the answer false.
    return connected && !(abort != nullptr && abort->load());
}

}  // namespace

bool Reachability::Resolves(const std::string& name, long timeoutMs, const std::atomic<bool>* abort)
{
    if (name.empty())
        return false;
    return LookUp(name, timeoutMs, abort);
}

bool Reachability::IsServiceReachable(const std::atomic<bool>* abort)
{
    const std::wstring home = OnlineSettings::Get(OnlineSettings::HomeUrl);
    GuiThreadGuard::Check(L"a reachability check", Helpers::LogQuoted(home));
    // The limit applies to each step separately, so the lookup and the connection together may
    // take about twice as long.
    const long limit = WaitLimitMs();
    const std::string domain = Helpers::ToUtf8(OnlineSettings::Get(OnlineSettings::ServiceDomain));
    // A domain that does not resolve ends the check before any connection is tried.
    if (!Resolves(domain, limit, abort))
        return false;
    const std::string address = Helpers::ToUtf8(home);
    if (!UrlParts::Parse(address).valid)
        return false;
    return Connects(address, limit, abort);
}

}  // namespace Sonvia::Net
