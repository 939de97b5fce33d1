#include "CBassStreamingDecoder.h"

#include "FileSystemPath.h"
#include "IAudioInfo.h"
#include "KdxApi.h"
#include "LogLineText.h"
#include "SourceName.h"
#include "StreamText.h"
#include "WebLocation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <numeric>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kTrace = 1;
constexpr int kDebug = 2;
constexpr int kWarning = 4;
constexpr int kAsyncLoadResult = 10;
constexpr int kStatusInfo = 11;
constexpr int kDisplayUpdate = 12;
constexpr DWORD kUnknown = static_cast<DWORD>(-1);
constexpr QWORD kUnknownLength = static_cast<QWORD>(-1);
constexpr DWORD kUrlFlags = BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE | BASS_STREAM_STATUS;
// A whole ID3v2 tag is kept, up to this much.
constexpr size_t kTempFileCap = 256 * 1024;
// Without a length a live stream's rate is unknown: a common station rate.
constexpr double kLiveBitRate = 128.0;
// Below the layer's live window (at least 256 KiB), which a target must fit.
constexpr DWORD kLiveTargetCap = 192 * 1024;
constexpr int kRateHistory = 10;

double GetTime()
{
    using namespace std::chrono;
    return static_cast<double>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) * 1e-6;
}

DWORD ClampedRate(double rate)
{
    if (std::isnan(rate) || rate <= 0.0)
        return 0;
    return rate >= 4294967295.0 ? 4294967295UL : static_cast<DWORD>(rate);
}

// A leading ID3v2 tag's whole size, header and footer included; 0 without one.
size_t Id3v2Size(const unsigned char* bytes, size_t length)
{
    if (length < 10 || std::memcmp(bytes, "ID3", 3) != 0)
        return 0;
    size_t size = 0;
    for (int k = 6; k < 10; ++k)
        size = (size << 7) | (bytes[k] & 0x7F);
    return size + 10 + ((bytes[5] & 0x10) != 0 ? 10 : 0);
}

// The URL's extension when it is short and plain, so the type text of a
// format BASS does not name comes out as for a file.
std::string TempSuffix(const std::wstring& url)
{
    const std::wstring extension = sonvia::input::TypeExtension(url);
    if (extension.empty() || extension.size() > 5)
        return "";
    std::string suffix = ".";
    for (const wchar_t c : extension) {
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            return "";
        suffix.push_back(static_cast<char>(c));
    }
    return suffix;
}

}  // namespace

CBassStreamingDecoder::CBassStreamingDecoder(IAudioInfo* audioInfo)
    : CBassDecoder(audioInfo),
      mUrl(audioInfo->GetFilename()),
      mLogUrl(LogLineText(sonvia::input::RedactedUrl(mUrl))),
      mMutex(KDX_CreateMutex())
{
}

CBassStreamingDecoder::~CBassStreamingDecoder()
{
    CloseTempFile();
    DeleteTempFileName();
}

bool CBassStreamingDecoder::Create()
{
    mMutex->Lock();
    mCreated = false;
    mCancelled = false;
    mMutex->Unlock();
    mLive = false;
    OpenTempFile();
    StartWorker(&CBassStreamingDecoder::OpenUrl);
    return true;
}

void CBassStreamingDecoder::StartWorker(void* (*body)(void*))
{
    mThread.reset(KDX_CreateThread(body, this));
}

void CBassStreamingDecoder::JoinWorker()
{
    if (mThread) {
        mThread->Wait();
        mThread.reset();
    }
}

bool CBassStreamingDecoder::IsCancelled()
{
    mMutex->Lock();
    const bool cancelled = mCancelled;
    mMutex->Unlock();
    return cancelled;
}

bool CBassStreamingDecoder::IsCreated()
{
    mMutex->Lock();
    const bool created = mCreated;
    mMutex->Unlock();
    // A stream counts once the render thread may read it.
    return created && (mLive || mStream == 0);
}

void CBassStreamingDecoder::SetText(int id, const std::wstring& text, bool notifyModules)
{
    IParameter* parameter = nullptr;
    if (KDX_GetParameter(mModuleId, id, nullptr, parameter) == 0 && parameter != nullptr)
        parameter->SetParameterString(text.c_str(), 0, notifyModules, true);
}

void* CBassStreamingDecoder::OpenUrl(void* self)
{
    auto* decoder = static_cast<CBassStreamingDecoder*>(self);
    if (!decoder->IsCancelled()) {
        decoder->SetText(kStatusInfo, L"Connecting...", false);
        // A location written with a space or other letters a URI may not hold
        // raw is sent as a browser sends it.
        const std::string url = sonvia::EncodedWebLocation(std::string_view(Utf16ToUtf8(decoder->mUrl.c_str(), -1)));
        const HSTREAM stream = BASS_StreamCreateURL(url.c_str(), 0, kUrlFlags, &DownloadProc, decoder);
        if (stream == 0) {
            decoder->ReportStreamError(BASS_ErrorGetCode());
        } else {
            decoder->mStream = stream;
            // Titles sent while buffering reach the host too.
            BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, &MetaSyncProc, decoder);
            decoder->BufferStream();
            if (decoder->Start())
                decoder->SetText(kStatusInfo, L"", false);
        }
    }
    if (decoder->IsCancelled())
        decoder->FinishCancelled();
    return nullptr;
}

void* CBassStreamingDecoder::ReBuffer(void* self)
{
    auto* decoder = static_cast<CBassStreamingDecoder*>(self);
    if (decoder->LogPasses(kTrace))
        KDX_Log(decoder->mModuleId, kTrace, L"Starting to rebuffer");
    decoder->BufferStream();
    decoder->SetText(kStatusInfo, L"", false);
    decoder->mMutex->Lock();
    if (decoder->mCancelled) {
        decoder->mMutex->Unlock();
        decoder->FinishCancelled();
        return nullptr;
    }
    decoder->mCreated = true;
    decoder->mMutex->Unlock();
    if (decoder->mPausedTransport && !decoder->IsStopped()) {
        ITransportControls* transport = nullptr;
        KDX_GetTransportControls(transport);
        // Only a pause of our own is undone.
        if (transport != nullptr && transport->IsPaused())
            transport->Play(true);
    }
    decoder->mPausedTransport = false;
    if (decoder->LogPasses(kDebug))
        KDX_Log(decoder->mModuleId, kDebug, L"Done re-buffering");
    // Last: the render thread may join this worker from now on.
    decoder->mLive = true;
    return nullptr;
}

void CBassStreamingDecoder::BufferStream()
{
    const QWORD length = BASS_ChannelGetLength(mStream);
    const float seconds = length == kUnknownLength ? 0.0f : BASS_ChannelBytes2Seconds(mStream, length);
    const DWORD size = BASS_StreamGetFilePosition(mStream, BASS_FILEPOS_END);
    const bool known = size != kUnknown && seconds > 0.0f;
    // A live stream (no length) buffers to a target from the rate its
    // station names, or a common one.
    DWORD bitRate = known ? ClampedRate(size / (seconds * 125.0) + 0.5) : 0;
    if (!known) {
        bitRate = sonvia::input::StationBitRate(BASS_ChannelGetTags(mStream, BASS_TAG_ICY));
        if (bitRate == 0)
            bitRate = ClampedRate(kLiveBitRate);
    }
    if (LogPasses(kDebug))
        KDX_Log(mModuleId, kDebug, L"bitrate = %d", static_cast<int>(bitRate));
    const double bytesPerSecond = known ? size / static_cast<double>(seconds) : bitRate * 125.0;
    const DWORD start = BASS_StreamGetFilePosition(mStream, BASS_FILEPOS_CURRENT);
    // More than the rest of the file can never arrive.
    const DWORD most = known ? (size > start ? size - start : 0) : kLiveTargetCap;
    const auto target = [&](double bytes) { return std::min<DWORD>(ClampedRate(bytes), most); };
    DWORD goal = target(bytesPerSecond * mRebufferSeconds);
    if (LogPasses(kDebug))
        KDX_Log(mModuleId, kDebug, L"buffering %d bytes", static_cast<int>(goal));

    std::deque<DWORD> history(kRateHistory, bitRate);
    const double t0 = GetTime();
    bool timedOut = false;
    while (!IsCancelled() && !timedOut) {
        const DWORD downloadedTo = BASS_StreamGetFilePosition(mStream, BASS_FILEPOS_DOWNLOAD);
        const DWORD downloaded = downloadedTo == kUnknown || downloadedTo < start ? 0 : downloadedTo - start;
        if (goal <= downloaded)
            break;
        // A download that is over brings no more.
        if (BASS_StreamGetFilePosition(mStream, BASS_FILEPOS_CONNECTED) == 0)
            break;
        const double elapsed = GetTime() - t0;
        history.pop_front();
        history.push_back(elapsed > 0.0 ? ClampedRate(downloaded / (elapsed * 125.0) + 0.5) : bitRate);
        const DWORD average =
            static_cast<DWORD>(std::accumulate(history.begin(), history.end(), 0.0) / kRateHistory);
        if (known && average < bitRate) {
            const double arriving = static_cast<double>(average) * seconds * 125.0;
            goal = target(static_cast<double>(size) - arriving);
            if (LogPasses(kTrace))
                KDX_Log(mModuleId, kTrace, L"download rate is too slow...increasing the buffer amount to %d bytes",
                        static_cast<int>(goal));
        } else {
            goal = target(bytesPerSecond * mRebufferSeconds);
        }
        const int percentage = goal == 0 ? 100 : static_cast<int>(std::min(100.0f, 100.0f * downloaded / goal));
        SetText(kStatusInfo, L"Buffering: " + std::to_wstring(percentage) + L" %", false);
        timedOut = elapsed >= mBufferTimeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (timedOut)
        KDX_Log(mModuleId, kWarning, L"A timeout occurred while buffering the stream, %s", mLogUrl.c_str());
}

bool CBassStreamingDecoder::Start()
{
    BASS_ChannelGetInfo(mStream, &mChannelInfo);
    mMutex->Lock();
    if (mCancelled) {
        mCreated = false;
        mMutex->Unlock();
        return false;
    }
    // Once created the owner's Close waits for this worker instead of
    // cancelling, so the result is written outside the lock: the module's
    // observer may run while it is written.
    mCreated = true;
    mMutex->Unlock();
    // Readable before the result is out: a transport started on the result
    // plays the stream from its first sample, not silence until this worker
    // gets the processor again. The render thread may join this worker from
    // now on; nothing it does from here waits for the render thread.
    mLive = true;
    if (LogPasses(kTrace))
        KDX_Log(mModuleId, kTrace, L"Asyncronous file load was successfull for: %s", mLogUrl.c_str());
    SetText(kAsyncLoadResult, mUrl, true);
    return true;
}

void CBassStreamingDecoder::ReportStreamError(int code)
{
    // Held throughout: the owner sees the decoder created only once the error
    // is out, and no observer of the module runs for an empty result.
    mMutex->Lock();
    if (mCancelled) {
        mMutex->Unlock();
        return;
    }
    const wchar_t* message = L"An unknown error occurred while connecting to the stream";
    switch (code) {
    case BASS_ERROR_FILEOPEN: message = L"Could not open the remote stream"; break;
    case BASS_ERROR_FORMAT: message = L"The file format is not supported"; break;
    case BASS_ERROR_ILLPARAM: message = L"Could not connect to the remote stream"; break;
    case BASS_ERROR_NONET: message = L"An internet connection was not found"; break;
    case BASS_ERROR_SSL:
        message = L"Could not make a secure connection to the remote stream (its certificate was not accepted, or "
                  L"TLS failed)";
        break;
    case BASS_ERROR_TIMEOUT: message = L"A timeout occurred while connecting to the remote stream"; break;
    case BASS_ERROR_FILEFORM: message = L"The file format is unknown or not supported"; break;
    case BASS_ERROR_CODEC: message = L"Unsupported format.  Could not find a suitable decoder."; break;
    default: break;
    }
    KDX_Error(mModuleId, L"%s,\n%s", message, mLogUrl.c_str());
    SetText(kAsyncLoadResult, L"", false);
    mCreated = true;
    mMutex->Unlock();
}

void CBassStreamingDecoder::ReportReadError(int code)
{
    const wchar_t* message = code == BASS_ERROR_TIMEOUT ? L"The remote stream stopped sending data"
                                                         : L"The connection to the remote stream was lost";
    KDX_Error(mModuleId, L"%s,\n%s", message, mLogUrl.c_str());
}

void CBassStreamingDecoder::FinishCancelled()
{
    Stop();
    Shutdown();
    delete this;
}

bool CBassStreamingDecoder::Close()
{
    mMutex->Lock();
    // Without a worker there is nobody to hand the decoder to.
    if (mCancelled || (!mCreated && mThread)) {
        mCancelled = true;
        // Its bytes are nobody's from now on: the file goes at once, not when
        // the worker gives up, which may be after the program has ended. The
        // download may still write to it, unnamed, until it is closed.
        DeleteTempFileName();
        mMutex->Unlock();
        return false;
    }
    mMutex->Unlock();
    JoinWorker();
    Shutdown();
    return true;
}

void CBassStreamingDecoder::Shutdown()
{
    mLive = false;
    CBassDecoder::Close();
    // The download callback has ended with the stream.
    CloseTempFile();
    DeleteTempFileName();
}

void CBassStreamingDecoder::DeleteTempFileName()
{
    if (!mTempFilePath.empty()) {
        std::remove(mTempFilePath.c_str());
        mTempFilePath.clear();
    }
}

void CBassStreamingDecoder::Stop()
{
    BASS_ChannelStop(mStream);
    mStopped = true;
}

void CBassStreamingDecoder::GetBuffer(int channel, float* output)
{
    // Connecting or re-buffering: silence, and the stream is not touched.
    if (!mLive) {
        std::fill(output, output + std::max(mBlockSize, 0), 0.0f);
        return;
    }
    CBassDecoder::GetBuffer(channel, output);
}

size_t CBassStreamingDecoder::GetAvailableDataSize() const
{
    if (mChannelFifos.empty())
        return 0;
    size_t available = mChannelFifos.front().Size();
    for (const SampleFifo& fifo : mChannelFifos)
        available = std::min(available, fifo.Size());
    return available;
}

void CBassStreamingDecoder::Run()
{
    if (!mLive)
        return;
    if (BASS_ChannelIsActive(mStream) == BASS_ACTIVE_STOPPED && !mEndReached) {
        Reconnect();
        return;
    }
    if (LogPasses(kDebug))
        KDX_Log(mModuleId, kDebug, L"Decoded / Downloaded : %d / %d",
                static_cast<int>(BASS_StreamGetFilePosition(mStream, BASS_FILEPOS_CURRENT)),
                static_cast<int>(BASS_StreamGetFilePosition(mStream, BASS_FILEPOS_DOWNLOAD)));
    CBassDecoder::Run();
    if (GetAvailableDataSize() < static_cast<size_t>(mBlockSize) && !mEndReached)
        Underrun();
}

void CBassStreamingDecoder::Reconnect()
{
    KDX_Error(mModuleId, L"The stream has become inactive...re-connecting.");
    mLive = false;
    // The last worker has finished its network part: it made the decoder live.
    JoinWorker();
    BASS_StreamFree(mStream);
    mStream = 0;
    Create();
}

void CBassStreamingDecoder::Underrun()
{
    if (++mUnderrunCount == 3 && mRebufferSeconds < 3.0f) {
        mRebufferSeconds *= 2.0f;
        mUnderrunCount = 0;
    }
    KDX_Log(mModuleId, kWarning, L"A buffer underrun occured while decoding, re-buffering %f seconds",
            static_cast<double>(mRebufferSeconds));
    ITransportControls* transport = nullptr;
    KDX_GetTransportControls(transport);
    mPausedTransport = transport != nullptr && transport->IsPlaying();
    // Pause toggles: a transport that is not playing is left alone.
    if (mPausedTransport)
        transport->Pause(true);
    mLive = false;
    JoinWorker();
    mMutex->Lock();
    if (mCancelled) {
        mMutex->Unlock();
        return;
    }
    mCreated = false;
    mMutex->Unlock();
    StartWorker(&CBassStreamingDecoder::ReBuffer);
}

int32_t CBassStreamingDecoder::Seek(int32_t milliseconds, bool)
{
    if (!mLive)
        return mAudioStream->GetCurrentPlayTime();
    const QWORD bytes = BASS_ChannelSeconds2Bytes(mStream, static_cast<float>(milliseconds / 1000.0));
    if (!BASS_ChannelSetPosition(mStream, bytes) && BASS_ErrorGetCode() == BASS_ERROR_NOTAVAIL)
        return mAudioStream->GetCurrentPlayTime();
    return milliseconds;
}

void CALLBACK CBassStreamingDecoder::MetaSyncProc(HSYNC, DWORD, uintptr_t data, void* user)
{
    auto* decoder = static_cast<CBassStreamingDecoder*>(user);
    const char* text = reinterpret_cast<const char*>(data);
    if (text == nullptr)
        return;
    const std::wstring title = sonvia::input::StreamTitle(text);
    if (!title.empty())
        decoder->SetText(kDisplayUpdate, title, false);
}

void CALLBACK CBassStreamingDecoder::DownloadProc(const void* buffer, DWORD length, void* user)
{
    auto* decoder = static_cast<CBassStreamingDecoder*>(user);
    if (decoder->mTempFileDone || decoder->mTempFile == nullptr)
        return;
    // The header texts come with length 0; the end of the download with none.
    if (buffer == nullptr) {
        decoder->CloseTempFile();
        return;
    }
    if (length == 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    if (decoder->mTempFileWritten == 0)
        decoder->mTempFileLimit = std::min(kTempFileCap, std::max<size_t>(1024, Id3v2Size(bytes, length)));
    const size_t piece = std::min<size_t>(length, decoder->mTempFileLimit - decoder->mTempFileWritten);
    const bool written = std::fwrite(bytes, 1, piece, decoder->mTempFile) == piece;
    decoder->mTempFileWritten += piece;
    // The metadata may be read from the file at any time from now on.
    std::fflush(decoder->mTempFile);
    if (!written || decoder->mTempFileWritten >= decoder->mTempFileLimit)
        decoder->CloseTempFile();
}

void CBassStreamingDecoder::OpenTempFile()
{
    // A re-connect keeps the bytes of the first connection.
    if (mTempFile != nullptr || mTempFileDone)
        return;
    EnginePaths paths;
    KDX_GetKovaPaths(paths);
    if (paths.TempPath.empty())
        return;
    const std::string suffix = TempSuffix(mUrl);
    std::string name = sonvia::PathBytes(paths.TempPath) + "stream-XXXXXX" + suffix;
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        KDX_Log(mModuleId, kWarning, L"Could not create a temporary file for the stream, %s", mLogUrl.c_str());
        return;
    }
    mTempFile = fdopen(fd, "wb");
    if (mTempFile == nullptr) {
        ::close(fd);
        std::remove(name.c_str());
        return;
    }
    mTempFilePath = name;
    mTempFileWritten = 0;
}

void CBassStreamingDecoder::CloseTempFile()
{
    if (mTempFile != nullptr) {
        std::fclose(mTempFile);
        mTempFile = nullptr;
    }
    mTempFileDone = true;
}

void CBassStreamingDecoder::GetMetaData(std::vector<std::wstring>& list)
{
    CBassDecoder::GetMetaData(sonvia::PathText(mTempFilePath), sonvia::input::DisplayName(mUrl), list);
    if (mStream == 0)
        return;
    std::wstring name = sonvia::input::StationName(BASS_ChannelGetTags(mStream, BASS_TAG_ICY));
    if (name.empty())
        name = sonvia::input::StationName(BASS_ChannelGetTags(mStream, BASS_TAG_HTTP));
    if (!name.empty()) {
        list.push_back(L"NAME");
        list.push_back(name);
    }
}
