/*
 * Plays an online service for tests: each add method gives mServer a route whose handler answers
 * in one fixed way, be it whole, late, cut short or stalled. Handlers for posts go through
 * record(), which files the parsed request under its path and wakes tests blocked in the waitFor
 * methods. mMutex guards mPosts and mHeld, and mChanged announces their growth. releaseHanging()
 * sets mReleased, which lets through the handlers waiting on it.
 */
#include "support/FakeOnlineService.h"

namespace sonvia::test {
namespace {

// The limit given to each open-ended wait in a handler, so that a forgotten release does not hold
// a test run for ever.
constexpr std::chrono::seconds kLongestHold(120);

} // namespace

// Returns the first part when several share the name, or null when none does. The pointer goes
// into parts, so it is good only while this post lives and its parts stay unchanged.
const FormPart* ReceivedPost::part(const std::string& name) const
{
    for (const FormPart& candidate : parts) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

// Keeps the order of parts and repeats a name that occurs more than once.
std::vector<std::string> ReceivedPost::names() const
{
    std::vector<std::string> result;
    for (const FormPart& candidate : parts)
        result.push_back(candidate.name);
    return result;
}

FakeOnlineService::FakeOnlineService()
{
    addFile(HomePath, "<html><body>Sonvia home</body></html>", "text/html");
    acceptPosts(EventPath);
    acceptPosts(UploadPath);
    acceptPosts(PlaylistUploadPath);
}

// Runs before the members are destroyed, so handlers still waiting can read mReleased and finish
// instead of sitting out their limit.
FakeOnlineService::~FakeOnlineService()
{
    releaseHanging();
}

std::vector<std::pair<std::string, std::string>> FakeOnlineService::addressSettings() const
{
    return {
        {"HomeUrl", url(HomePath)},
        {"EventUrl", url(EventPath)},
        {"UploadUrl", url(UploadPath)},
        {"PlaylistUploadUrl", url(PlaylistUploadPath)},
        {"SkinDownloadUrl", url(DataPath)},
        {"PlaylistUrl", url(PlaylistPath)},
        {"ServiceHost", host()},
        {"ServiceDomain", host()},
    };
}

void FakeOnlineService::addFile(const std::string& path, const std::string& bytes, const std::string& contentType)
{
    // The handler runs after this call has returned, so it keeps its own copies of the bytes and
    // type rather than references.
    mServer.route(path, [bytes, contentType](const HttpRequest&, HttpReply& reply) {
        reply.sendResponse(200, bytes, contentType);
    });
}

void FakeOnlineService::addStatus(const std::string& path, int status)
{
    mServer.route(path, [status](const HttpRequest&, HttpReply& reply) {
        reply.sendResponse(status, "status " + std::to_string(status));
    });
}

void FakeOnlineService::addRedirect(const std::string& path, const std::string& location, int status)
{
    mServer.route(path, [location, status](const HttpRequest&, HttpReply& reply) {
        reply.sendResponse(status, "moved", "text/plain", "Location: " + location + "\r\n");
    });
}

void FakeOnlineService::addEmpty(const std::string& path)
{
    mServer.route(path, [](const HttpRequest&, HttpReply& reply) { reply.sendResponse(200, std::string()); });
}

// With 10 bytes given and a declaredLength of 100, the client is promised 90 bytes that the
// handler never sends. The reply is written by hand because the length in its header must differ
// from the body's.
void FakeOnlineService::addCutOff(const std::string& path, const std::string& bytes, size_t declaredLength)
{
    mServer.route(path, [bytes, declaredLength](const HttpRequest&, HttpReply& reply) {
        reply.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   std::to_string(declaredLength) + "\r\nConnection: close\r\n\r\n");
        reply.send(bytes);
    });
}

void FakeOnlineService::addStalled(const std::string& path, const std::string& bytes, size_t declaredLength)
{
    mServer.route(path, [bytes, declaredLength](const HttpRequest&, HttpReply& reply) {
        reply.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   std::to_string(declaredLength) + "\r\nConnection: close\r\n\r\n");
        // Unlike addCutOff, the handler stays after the bytes, so the client faces silence rather
        // than an early end. If the send failed there is nobody to wait for.
        if (reply.send(bytes))
            reply.waitForClose(kLongestHold);
    });
}

void FakeOnlineService::addSlow(const std::string& path, const std::string& bytes, std::chrono::milliseconds delay)
{
    mServer.route(path, [bytes, delay](const HttpRequest&, HttpReply& reply) {
        // When the pause reports false, no reply is sent at all.
        if (reply.pause(delay))
            reply.sendResponse(200, bytes, "application/octet-stream");
    });
}

void FakeOnlineService::addHanging(const std::string& path)
{
    mServer.route(path, [this](const HttpRequest&, HttpReply& reply) {
        // A path added after releaseHanging() finds the flag already set and has nothing left to
        // wait for.
        if (reply.waitUntil([this] { return mReleased.load(); }, kLongestHold))
            reply.sendResponse(200, "late");
    });
}

void FakeOnlineService::releaseHanging()
{
    mReleased = true;
}

void FakeOnlineService::acceptPosts(const std::string& path, int status, const std::string& answer)
{
    mServer.route(path, [this, status, answer](const HttpRequest& request, HttpReply& reply) {
        // Recorded before the reply goes out, so a client that has its answer can count on posts()
        // already holding the request.
        record(request, status);
        reply.sendResponse(status, answer);
    });
}

// Holds a post until the release, showing it in mHeld meanwhile. It enters mPosts only when the
// wait is over, so waitForHeldPost() is the way to learn that it has arrived.
void FakeOnlineService::hangPosts(const std::string& path)
{
    mServer.route(path, [this, path](const HttpRequest& request, HttpReply& reply) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // A count rather than a flag, since several posts to one path may be held together.
            ++mHeld[path];
            mChanged.notify_all();
        }
        const bool released = reply.waitUntil([this] { return mReleased.load(); }, kLongestHold);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // No notice is needed here: waiters look for a count above zero, which a decrease
            // cannot bring about.
            --mHeld[path];
        }
        // The lock above must be gone by now, because record() takes the same non-recursive mutex.
        // A status of 0 marks a post that got no answer.
        record(request, released ? 200 : 0);
        if (released)
            reply.sendResponse(200, "OK");
    });
}

void FakeOnlineService::record(const HttpRequest& request, int status)
{
    // Other methods still get the route's reply but leave no trace in mPosts.
    if (request.method != "POST")
        return;
    ReceivedPost post;
    post.path = request.pathOnly();
    post.headers = request.headers;
    post.cookie = request.header("Cookie");
    post.contentType = request.header("Content-Type");
    post.parts = parseMultipartForm(post.contentType, request.body);
    post.status = status;
    // Taken only now, so that parsing a large form does not keep the waiting tests and other
    // handlers out.
    std::lock_guard<std::mutex> lock(mMutex);
    mPosts[post.path].push_back(std::move(post));
    mChanged.notify_all();
}

std::vector<ReceivedPost> FakeOnlineService::posts(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mPosts.find(path);
    // The copy is made under the lock, so the caller can read it while further posts arrive.
    return found == mPosts.end() ? std::vector<ReceivedPost>() : found->second;
}

bool FakeOnlineService::waitForPosts(const std::string& path, size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The condition is checked before the first wait too, so posts that came earlier count. A path
    // without posts has no entry and does not satisfy even a count of 0.
    return mChanged.wait_for(lock, limit, [&] {
        const auto found = mPosts.find(path);
        return found != mPosts.end() && found->second.size() >= count;
    });
}

bool FakeOnlineService::waitForHeldPost(const std::string& path, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // True only while a post is being held; one already released or timed out no longer counts.
    return mChanged.wait_for(lock, limit, [&] {
        const auto found = mHeld.find(path);
        return found != mHeld.end() && found->second > 0;
    });
}

// Counts requests of any method from the server's own list, so it also covers paths that never
// reach record(), such as files and redirects.
size_t FakeOnlineService::requestCount(const std::string& path) const
{
    size_t count = 0;
    for (const HttpRequest& request : mServer.requests()) {
        if (request.pathOnly() == path)
            ++count;
    }
    return count;
}

} // namespace sonvia::test
