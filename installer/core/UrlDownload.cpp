/*
 * Downloads one URL into a temporary file and reports to an event queue how it goes. The
 * constructor prepares the file and the request, Start runs the transfer on a worker thread, and
 * libcurl calls OnHeader, OnBody and OnProgress there. A response is announced before its data,
 * and the end comes last, as Finished or Failed. The worker uses the file, the digest and the
 * libcurl handle until it ends, while Cancel reaches it through an atomic flag. CommitTo belongs
 * after Finished, when the file is closed.
 */
#include "UrlDownload.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace sonvia::installer {

namespace {

constexpr const char* kAllowedSchemes = "http,https";
constexpr long kMaxRedirects = 10;

// call_once keeps two downloads from initialising libcurl at the same time; if it throws, the next
// constructor tries again.
void initializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl cannot be initialised");
    });
}

// One write may take fewer bytes than asked: if 6000 of 10000 go through, the loop goes on with
// the other 4000.
bool writeAll(int file, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(file, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

UrlDownload::UrlDownload(uint64_t id, Options options, DownloadEventQueue& events)
    : mId(id), mOptions(std::move(options)), mEvents(events)
{
    initializeCurlOnce();
    // A name nobody else can have taken: created here, readable by us alone.
    std::string pattern = mOptions.folder + "/.download-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable buffer with its closing
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    mFile = ::mkostemp(name.data(), O_CLOEXEC);
    if (mFile < 0)
        throw std::runtime_error("cannot create a file in " + mOptions.folder);
    mTemporaryPath = name.data();

    CURL* easy = curl_easy_init();
    mEasy = easy;
    const bool prepared =
        easy && curl_easy_setopt(easy, CURLOPT_URL, mOptions.url.c_str()) == CURLE_OK &&
        // Only the web's own schemes, also after a redirect: libcurl would
        // otherwise read local files and speak many other protocols.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedSchemes) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedSchemes) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        // A cancel ends the download at once, also during a name lookup.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, mOptions.connectTimeoutSeconds) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, mOptions.lowSpeedTimeSeconds) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "sonvia-decoder-installer") == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &UrlDownload::OnHeader) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &UrlDownload::OnBody) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &UrlDownload::OnProgress) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this) == CURLE_OK;
    // No destructor runs when a constructor throws, so the file and the handle are released here.
    if (!prepared) {
        CloseFile();
        ::unlink(mTemporaryPath.c_str());
        curl_easy_cleanup(easy);
        throw std::runtime_error("cannot prepare the request for " + mOptions.url);
    }
}

UrlDownload::~UrlDownload()
{
    Cancel();
    // The worker uses the file and the handle until it ends, so the join comes before both are
    // released. There is nothing to join if Start was never called.
    if (mThread.joinable())
        mThread.join();
    CloseFile();
    if (!mCommitted)
        ::unlink(mTemporaryPath.c_str());
    curl_easy_cleanup(static_cast<CURL*>(mEasy));
}

void UrlDownload::Start()
{
    // One call per object: assigning over a thread that is still joinable ends the program.
    mThread = std::thread([this] { Run(); });
}

void UrlDownload::Cancel()
{
    mCancelled = true;
}

void UrlDownload::CommitTo(const std::string& path)
{
    // The mode changes first, so the file is already readable by all when it appears at `path`. A
    // rename cannot cross file systems, so `path` must lie on the folder's own. On failure the
    // temporary file is left to the destructor.
    if (::chmod(mTemporaryPath.c_str(), 0644) != 0 || ::rename(mTemporaryPath.c_str(), path.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot keep " + path);
    mCommitted = true;
    // The new name lasts only once the folder is on disk too.
    const int folder = ::open(mOptions.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

size_t UrlDownload::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* download = static_cast<UrlDownload*>(self);
    const size_t length = size * count;
    // The blank line that ends a response's headers.
    if ((length == 2 && data[0] == '\r') || (length == 1 && data[0] == '\n')) {
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(download->mEasy), CURLINFO_RESPONSE_CODE, &status);
        // A redirect such as 302 has headers of its own; only a 2xx status announces the response.
        if (status >= 200 && status < 300)
            download->Respond();
    }
    return length;
}

size_t UrlDownload::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* download = static_cast<UrlDownload*>(self);
    const size_t length = size * count;
    try {
        download->Respond();
        if (!writeAll(download->mFile, data, length))
            return 0;
        // Hashed only after the write, so the digest covers just the bytes that were stored.
        download->mDigest.Add(data, length);
        DownloadEvent event;
        event.kind = DownloadEvent::Kind::Data;
        event.download = download->mId;
        event.length = static_cast<int64_t>(length);
        download->mEvents.Push(std::move(event));
        return length;
    } catch (...) {
        return 0; // libcurl ends the transfer with a write error
    }
}

int UrlDownload::OnProgress(void* self, int64_t, int64_t, int64_t, int64_t)
{
    // Anything but 0 makes libcurl abort, so a cancelled transfer ends in Run's failure branch and
    // still sends a Failed event.
    return static_cast<UrlDownload*>(self)->mCancelled ? 1 : 0;
}

void UrlDownload::Respond()
{
    // OnHeader, OnBody and Run all call this; the first call wins, so the queue gets one response
    // per download.
    if (mResponded)
        return;
    mResponded = true;
    curl_off_t expected = -1;
    // -1 stands for an unknown length, as with a chunked response.
    if (curl_easy_getinfo(static_cast<CURL*>(mEasy), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected) != CURLE_OK)
        expected = -1;
    DownloadEvent event;
    event.kind = DownloadEvent::Kind::Response;
    event.download = mId;
    event.length = expected;
    mEvents.Push(std::move(event));
}

void UrlDownload::Fail(int code, const std::string& description)
{
    DownloadEvent event;
    event.kind = DownloadEvent::Kind::Failed;
    event.download = mId;
    event.code = code;
    event.description = description;
    mEvents.Push(std::move(event));
}

bool UrlDownload::CloseFile()
{
    // Run and the destructor may both get here; the second call finds -1 and does nothing.
    if (mFile < 0)
        return true;
    const bool stored = ::fsync(mFile) == 0;
    const bool closed = ::close(mFile) == 0;
    mFile = -1;
    return stored && closed;
}

void UrlDownload::Run()
{
    try {
        const CURLcode result = curl_easy_perform(static_cast<CURL*>(mEasy));
        if (result != CURLE_OK) {
            CloseFile();
            Fail(result, curl_easy_strerror(result));
            return;
        }
        Respond(); // an empty body brings no data to announce it
        // The data has to be on disk before Finished goes out, because the receiver may then
        // rename the file with CommitTo.
        if (!CloseFile()) {
            Fail(CURLE_WRITE_ERROR, curl_easy_strerror(CURLE_WRITE_ERROR));
            return;
        }
        DownloadEvent event;
        event.kind = DownloadEvent::Kind::Finished;
        event.download = mId;
        event.sha256 = mDigest.FinishHex();
        mEvents.Push(std::move(event));
    } catch (const std::exception& error) {
        // An exception leaving a thread's function would end the program, so it becomes a Failed
        // event.
        Fail(CURLE_WRITE_ERROR, error.what());
    }
}

} // namespace sonvia::installer
