/*
 * Fetches one URL on its own thread and hands the bytes to a buffer, the metadata texts to the
 * syncs and both audio and headers to an optional callback. The thread drives curl in a loop that
 * also checks the time limits, the stop flag and the buffer's room. Body bytes go through
 * receive(), which settles the headers first, then process(), which splits metadata from audio.
 * When the loop ends, the buffer is finished with a result code, or cancelled after a stop.
 */
#include "UrlDownload.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <string_view>

#include "MpegFrameProbe.h"

namespace sonvia::bass {

namespace {

constexpr long kPollMs = 50;
constexpr long kPausedPollMs = 20;
constexpr long kMaxRedirects = 8;
constexpr const char* kProtocols = "http,https,ftp";

void initialiseCurl()
{
    // curl's global set-up must run once for the process, though several downloads may start at
    // the same time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

UrlDownload::UrlDownload(std::string url, Settings settings, std::shared_ptr<NetworkBuffer> buffer,
                         std::shared_ptr<MetaSyncDispatcher> syncs)
    : mUrl(std::move(url)), mSettings(settings), mBuffer(std::move(buffer)), mSyncs(std::move(syncs))
{
}

UrlDownload::~UrlDownload()
{
    stop();
}

void UrlDownload::start()
{
    std::lock_guard<std::mutex> lock(mStopMutex);
    // The captured pointer keeps the object alive until run() returns. Nothing starts once
    // mStopping is set, and a second call finds the thread already there.
    if (!mThread.joinable() && !mStopping)
        mThread = std::thread([self = shared_from_this()] { self->run(); });
}

void UrlDownload::stop()
{
    // Set before mStopMutex is taken: a start() that gets the lock later sees the flag, and one
    // that had it earlier leaves a thread to join.
    mStopping = true;
    {
        // run() clears mMulti under this lock before it cleans the handle up, so the wake-up
        // cannot reach a freed handle.
        std::lock_guard<std::mutex> lock(mWakeMutex);
        if (mMulti)
            curl_multi_wakeup(static_cast<CURLM*>(mMulti));
    }
    std::lock_guard<std::mutex> lock(mStopMutex);
    if (!mThread.joinable())
        return;
    // A thread cannot join itself. This case arises when the download callback calls stop(), or
    // when the thread drops the last reference to the object.
    if (mThread.get_id() == std::this_thread::get_id())
        mThread.detach();
    else
        mThread.join();
}

bool UrlDownload::markOpened()
{
    // A failed exchange writes the current state into expected, so a second call still gives true
    // and only kOpenTimedOut gives false.
    int expected = kOpening;
    return mOpenState.compare_exchange_strong(expected, kOpened) || expected == kOpened;
}

ResponseHeaders UrlDownload::headers() const
{
    std::lock_guard<std::mutex> lock(mHeadersMutex);
    return mHeaders;
}

size_t UrlDownload::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* download = static_cast<UrlDownload*>(self);
    // Taking fewer bytes than offered makes curl abort the transfer.
    if (download->mStopping)
        return 0;
    download->mReceived.addLine(std::string_view(data, size * count));
    return size * count;
}

size_t UrlDownload::onBody(char* data, size_t size, size_t count, void* self)
{
    return static_cast<UrlDownload*>(self)->receive(reinterpret_cast<const unsigned char*>(data), size * count);
}

void UrlDownload::run()
{
    initialiseCurl();
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    // Asks a streaming server to put its metadata between the audio bytes.
    curl_slist* request = curl_slist_append(nullptr, "Icy-MetaData: 1");
    // Stays in place when a handle could not be made or the loop breaks before curl reports a
    // result; resultCode() turns it into BASS_ERROR_FILEOPEN.
    int curlResult = CURLE_FAILED_INIT;
    bool timedOut = false;
    if (easy && multi && request) {
        curl_easy_setopt(easy, CURLOPT_URL, mUrl.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kProtocols);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        // Keeps curl from using signals, which do not mix with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // A stop ends the stream at once, also during a name lookup.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(mSettings.connectTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        // An HTTP status of 400 or above fails the transfer, so an error page is not taken for
        // audio.
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        // An answer that opens with "ICY 200 OK" has no HTTP status line. curl then passes
        // everything on as body, and mHead picks the header lines out of it.
        curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Sonvia");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &UrlDownload::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &UrlDownload::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_multi_add_handle(multi, easy);
        {
            std::lock_guard<std::mutex> lock(mWakeMutex);
            mMulti = multi;
        }
        mEasy = easy;

        const Clock::time_point start = Clock::now();
        const auto connectLimit = std::chrono::milliseconds(mSettings.connectTimeoutMs);
        const auto readLimit = std::chrono::milliseconds(mSettings.readTimeoutMs);
        while (!mStopping) {
            int running = 0;
            // The header and body callbacks run inside this call or curl_easy_pause, both on this
            // thread, so the fields they share with the loop need no lock.
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                break;
            // There is one transfer, so zero running means it has ended and its result is waiting.
            if (running == 0) {
                int left = 0;
                const CURLMsg* message = curl_multi_info_read(multi, &left);
                curlResult = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
                break;
            }
            const Clock::time_point now = Clock::now();
            // Connecting, the answer and the bytes the format is found in
            // all count toward the connection time-out, however steadily
            // they trickle in.
            int opening = kOpening;
            // The exchange settles the race with markOpened(): whichever changes kOpening first
            // wins, and the other sees that it lost. After kOpened this limit no longer ends the
            // download.
            if (now - start >= connectLimit && mOpenState.compare_exchange_strong(opening, kOpenTimedOut)) {
                timedOut = true;
                break;
            }
            // Silence during a pause is the buffer's doing, not the server's, so it does not
            // count.
            if (mBegun && !mPaused && now - mLastData >= readLimit) {
                timedOut = true;
                break;
            }
            if (mPaused && mBuffer->hasRoom()) {
                // Cleared before curl resumes, because curl_easy_pause may deliver the held piece
                // at once and receive() may then pause again. The fresh mLastData gives the server
                // its full read limit anew.
                mPaused = false;
                mLastData = now;
                curl_easy_pause(easy, CURLPAUSE_CONT);
                continue;
            }
            // Waits in slices of 50 ms, or 20 ms while paused, so that the limits and the buffer's
            // room are looked at again even when the network is quiet.
            curl_multi_poll(multi, nullptr, 0, mPaused ? kPausedPollMs : kPollMs, nullptr);
        }
        // A complete answer without a body (or a very short one) is an empty stream.
        if (!mStopping && !mBegun && !timedOut && curlResult == CURLE_OK) {
            begin(easy);
            const std::string rest = mHead.takeRest();
            process(reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
        }
        {
            // From here stop() no longer finds a handle to wake, so the clean-up below can go
            // ahead.
            std::lock_guard<std::mutex> lock(mWakeMutex);
            mMulti = nullptr;
        }
        mEasy = nullptr;
        curl_multi_remove_handle(multi, easy);
    }
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(request);

    // A stopped download is cancelled, not finished, and the callback gets no end notice.
    if (mStopping) {
        mBuffer->cancel();
        return;
    }
    const int code = resultCode(curlResult, timedOut);
    // Bytes still held back go out first, then a null pointer with length 0 marks the end. The
    // buffer is finished after that.
    if (mBegun) {
        flushFirstPiece();
        call(nullptr, 0);
    }
    mBuffer->finish(code);
}

void UrlDownload::begin(void* easy)
{
    mBegun = true;
    mLastData = Clock::now();
    // Stays -1 when the length is unknown.
    curl_off_t length = -1;
    curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const char* scheme = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_SCHEME, &scheme);
    // Comparing four letters lets "https" match as well.
    const bool http = scheme && strncasecmp(scheme, "http", 4) == 0;
    // An FTP server's replies are no headers.
    if (!http)
        mReceived = ResponseHeaders();
    const size_t interval = mReceived.metadataInterval();
    mIcy.emplace(interval);
    {
        // Published before the buffer begins, since readers waiting for that may ask for the
        // headers right after.
        std::lock_guard<std::mutex> lock(mHeadersMutex);
        mHeaders = mReceived;
    }
    // Length 0 with a non-null pointer tells the header texts apart from audio bytes.
    if (mSettings.headerTexts && http) {
        const std::string block = mReceived.block();
        if (!block.empty())
            call(block.data(), 0);
    }
    // With metadata inside, the announced length is more than the stream's bytes.
    mBuffer->begin(interval == 0 ? static_cast<int64_t>(length) : -1);
}

size_t UrlDownload::receive(const unsigned char* data, size_t size)
{
    if (mStopping)
        return 0;
    if (!mBegun) {
        // While the head is undecided its bytes are kept and reported as taken. Once more than 16
        // KiB are held, returning 0 ends the transfer.
        if (!mHead.take(data, size, mReceived))
            return mHead.held() <= kMaxIcyHead ? size : 0;
        // A station refusing ("ICY 404 ...") ends the transfer as a failure.
        const int status = mReceived.statusCode();
        // A code of 0 passes, as do 200 to 299.
        if (status != 0 && (status < 200 || status > 299))
            return 0;
        begin(mEasy);
        // The bytes after the head; the download cannot be held back yet.
        const std::string rest = mHead.takeRest();
        process(reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
        return size;
    }
    if (!mBuffer->hasRoom()) {
        // curl keeps the piece and hands it over again after the pause.
        mPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    process(data, size);
    return size;
}

void UrlDownload::process(const unsigned char* data, size_t size)
{
    if (size == 0)
        return;
    // Restarts the read time-out; an empty piece has already returned above.
    mLastData = Clock::now();
    mIcy->push(
        data, size,
        [this](const unsigned char* audio, size_t length) {
            // The buffer gets the audio before the callback does.
            mBuffer->append(audio, length);
            passOn(audio, length);
        },
        [this](const std::string& text) { mSyncs->post(text); });
}

void UrlDownload::passOn(const unsigned char* data, size_t size)
{
    if (!mSettings.proc)
        return;
    if (mFirstPieceDone) {
        call(data, static_cast<DWORD>(size));
        return;
    }
    // Ten bytes are the size of an ID3v2 header, which gives the tag's length. With a tag of 3000
    // bytes and pieces of 1400, nothing goes out at 1400 or 2800, and all 4200 go out together.
    // The wait is given up at 16 MiB.
    mFirstPiece.insert(mFirstPiece.end(), data, data + size);
    if (mFirstPiece.size() < 10)
        return;
    const int64_t tag = MpegFrameProbe::id3v2Size(mFirstPiece.data());
    if (static_cast<int64_t>(mFirstPiece.size()) < tag && mFirstPiece.size() < kMaxFirstPiece)
        return;
    flushFirstPiece();
}

void UrlDownload::flushFirstPiece()
{
    if (mFirstPieceDone)
        return;
    // Later pieces now go straight to the callback, and the flush at the end of the transfer does
    // nothing more.
    mFirstPieceDone = true;
    if (!mFirstPiece.empty())
        call(mFirstPiece.data(), static_cast<DWORD>(mFirstPiece.size()));
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<unsigned char>().swap(mFirstPiece);
}

void UrlDownload::call(const void* data, DWORD length)
{
    if (mSettings.proc && !mStopping)
        mSettings.proc(data, length, mSettings.user);
}

int UrlDownload::resultCode(int curlResult, bool timedOut) const
{
    // Comes first because a time-out leaves the loop without a curl result.
    if (timedOut)
        return BASS_ERROR_TIMEOUT;
    switch (curlResult) {
    case CURLE_OK:
        return mBegun ? BASS_OK : BASS_ERROR_FILEOPEN;
    case CURLE_OPERATION_TIMEDOUT:
        return BASS_ERROR_TIMEOUT;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return BASS_ERROR_ILLPARAM;
    // The server was reached, but no secure connection could be had with it.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return BASS_ERROR_SSL;
    default:
        return BASS_ERROR_FILEOPEN;
    }
}

} // namespace sonvia::bass
