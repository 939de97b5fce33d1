#pragma once

#include "support/LocalHttpServer.h"
#include "support/MultipartForm.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sonvia::test {

// A form post as the fake service received it.
struct ReceivedPost {
    std::string path;
    std::string headers;      // header lines as they came
    std::string cookie;       // the Cookie header, "" when none was sent
    std::string contentType;  // the Content-Type header
    std::vector<FormPart> parts;
    int status = 0;           // what the service answered (0: nothing, the post was held)

    // The first part of that name, null when none.
    const FormPart* part(const std::string& name) const;
    // The part names in the order sent.
    std::vector<std::string> names() const;
};

// The online service, faked on 127.0.0.1 at a port of the system's choice, for
// tests of the web client, synchronisation, usage events, plug-in downloads
// and the web views.
//
// It answers the home page, takes form posts at the event, Echoverse upload
// and playlist upload addresses (recording headers and parts in order, and
// answering 200 "OK" unless told otherwise), and serves whatever GET tree the
// test builds: files, error statuses, redirects, empty answers, answers cut
// off part-way, answers that stall part-way, slow answers and answers that
// never come. addressSettings()
// gives the "appSettings" values that point the program at it.
//
// Routes are per path and method-agnostic; set them before the client asks.
class FakeOnlineService {
public:
    static constexpr const char* HomePath = "/sonvia/home";
    static constexpr const char* EventPath = "/sonvia/events.svc";
    static constexpr const char* UploadPath = "/sonvia/skins/UploadSkins,uploadForm.sdirect";
    static constexpr const char* PlaylistUploadPath = "/sonvia/playlists/UploadPlaylists,uploadForm.sdirect";
    static constexpr const char* DataPath = "/data/";
    static constexpr const char* PlaylistPath = "/sonvia/playlist/";

    FakeOnlineService();
    // Releases whatever hangs, then stops the server (joining its threads).
    ~FakeOnlineService();

    FakeOnlineService(const FakeOnlineService&) = delete;
    FakeOnlineService& operator=(const FakeOnlineService&) = delete;

    std::string url(const std::string& path) const { return mServer.url(path); }
    int port() const { return mServer.port(); }
    static std::string host() { return "127.0.0.1"; }
    // Key and value of each address setting ("HomeUrl", "EventUrl",
    // "UploadUrl", "PlaylistUploadUrl", "SkinDownloadUrl", "PlaylistUrl")
    // pointing at this service, and "ServiceHost" / "ServiceDomain" as
    // 127.0.0.1.
    std::vector<std::pair<std::string, std::string>> addressSettings() const;

    // ---- the GET tree --------------------------------------------------------
    void addFile(const std::string& path, const std::string& bytes,
                 const std::string& contentType = "application/octet-stream");
    // An error status with a short text body.
    void addStatus(const std::string& path, int status);
    void addRedirect(const std::string& path, const std::string& location, int status = 302);
    // 200 with an empty body.
    void addEmpty(const std::string& path);
    // Announces `declaredLength` bytes, sends `bytes` and closes the connection.
    void addCutOff(const std::string& path, const std::string& bytes, size_t declaredLength);
    // Announces `declaredLength` bytes, sends `bytes` and then nothing more
    // until the client gives up (or the service stops): a time-out part-way.
    void addStalled(const std::string& path, const std::string& bytes, size_t declaredLength);
    // Sends the answer after `delay` (sooner when the service stops).
    void addSlow(const std::string& path, const std::string& bytes, std::chrono::milliseconds delay);
    // Accepts the request and answers nothing until releaseHanging() or the
    // end of the service.
    void addHanging(const std::string& path);
    void releaseHanging();

    // ---- form posts ----------------------------------------------------------
    // Records posts at `path` and answers them with `status` and `answer`
    // (200 "OK" by default; the three form addresses are set up already).
    void acceptPosts(const std::string& path, int status = 200, const std::string& answer = "OK");
    // Records posts at `path` and answers them only after releaseHanging().
    void hangPosts(const std::string& path);
    std::vector<ReceivedPost> posts(const std::string& path) const;
    // True once `count` posts have been recorded at `path`, at most `limit`.
    bool waitForPosts(const std::string& path, size_t count, std::chrono::milliseconds limit) const;
    // True once a post at `path` is being held by hangPosts, at most `limit`.
    bool waitForHeldPost(const std::string& path, std::chrono::milliseconds limit) const;

    // Requests of any method received for the path (query ignored).
    size_t requestCount(const std::string& path) const;

private:
    void record(const HttpRequest& request, int status);

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::map<std::string, std::vector<ReceivedPost>> mPosts;
    std::map<std::string, int> mHeld;
    std::atomic<bool> mReleased{false};
    LocalHttpServer mServer;  // last: its threads stop before the members above go
};

} // namespace sonvia::test
