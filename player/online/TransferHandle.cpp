#include "TransferHandle.h"

#include "GuiThreadGuard.h"
#include "OnlineSettings.h"
#include "errors/WebException.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <mutex>

namespace Sonvia::Net {
namespace {

static_assert(WebException::CouldNotResolve == CURLE_COULDNT_RESOLVE_HOST);
static_assert(WebException::CouldNotConnect == CURLE_COULDNT_CONNECT);
static_assert(WebException::PartialFile == CURLE_PARTIAL_FILE);
static_assert(WebException::HttpError == CURLE_HTTP_RETURNED_ERROR);
static_assert(WebException::TimedOut == CURLE_OPERATION_TIMEDOUT);
static_assert(WebException::Aborted == CURLE_ABORTED_BY_CALLBACK);
static_assert(WebException::ReceiveError == CURLE_RECV_ERROR);
static_assert(WebException::TooLarge == CURLE_FILESIZE_EXCEEDED);

const char* const kUserAgent = "WinInetGet/0.0.4";

// libcurl's global set-up, once per process, before the first handle.
void InitializeLibcurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// Ends a transfer early once the owner asks its transfers to stop.
int CheckAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

long SecondsSetting(const wchar_t* key)
{
    return OnlineSettings::LeadingNumber(OnlineSettings::Get(key));
}

}  // namespace

TransferHandle::TransferHandle(bool quiet, const std::atomic<bool>* abort) : mQuiet(quiet)
{
    mErrorBuffer[0] = '\0';
    InitializeLibcurl();
    mHandle = curl_easy_init();
    if (mHandle == nullptr)
        throw WebException(L"Cannot initialize libcurl", 0);
    try {
        SetOption(CURLOPT_TIMEOUT, SecondsSetting(OnlineSettings::TotalTimeout));
        SetOption(CURLOPT_CONNECTTIMEOUT, SecondsSetting(OnlineSettings::ConnectionTimeout));
        SetOption(CURLOPT_USERAGENT, kUserAgent);
        SetOption(CURLOPT_ERRORBUFFER, static_cast<void*>(mErrorBuffer));
        SetOption(CURLOPT_DNS_CACHE_TIMEOUT, -1L);
        SetOption(CURLOPT_FAILONERROR, 1L);
        // Worker threads transfer too: no signals for name resolution time-outs.
        SetOption(CURLOPT_NOSIGNAL, 1L);
        // A stopped transfer ends at once, also in a name lookup that gets
        // no answer: libcurl then leaves its resolver thread instead of
        // waiting for it.
        SetOption(CURLOPT_QUICK_EXIT, 1L);
        // Nothing but the web and ftp: no file://, no mail, no telnet.
        SetOption(CURLOPT_PROTOCOLS_STR, "http,https,ftp");
        SetOption(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        if (abort != nullptr) {
            SetCallback(CURLOPT_XFERINFOFUNCTION, &CheckAbort);
            SetOption(CURLOPT_XFERINFODATA, const_cast<void*>(static_cast<const void*>(abort)));
            SetOption(CURLOPT_NOPROGRESS, 0L);
        }
    } catch (...) {
        curl_easy_cleanup(mHandle);
        throw;
    }
}

TransferHandle::~TransferHandle()
{
    curl_easy_cleanup(mHandle);
}

void TransferHandle::SetOption(CURLoption option, long value)
{
    CheckResult(curl_easy_setopt(mHandle, option, value));
}

void TransferHandle::SetOption(CURLoption option, const char* value)
{
    // libcurl copies string options; the caller's text may go afterwards.
    CheckResult(curl_easy_setopt(mHandle, option, value));
}

void TransferHandle::SetOption(CURLoption option, void* value)
{
    CheckResult(curl_easy_setopt(mHandle, option, value));
}

bool TransferHandle::Perform(const std::wstring& description)
{
    // A transfer on the GUI thread holds the window for as long as the server takes.
    GuiThreadGuard::Check(L"a transfer", description);
    Helpers::CoreLog::LogDebug(L"BEGIN: " + description);
    mErrorBuffer[0] = '\0';
    const CURLcode result = curl_easy_perform(mHandle);
    mResultCode = result;
    if (result == CURLE_OK) {
        Helpers::CoreLog::LogDebug(L"END: " + description);
        return true;
    }
    const std::string reason = mErrorBuffer[0] != '\0' ? std::string(mErrorBuffer) : curl_easy_strerror(result);
    const std::wstring message = L"WebClient Error: " + Helpers::FromUtf8(reason);
    // A transfer its owner stopped (the program is closing) is no error.
    if (result == CURLE_ABORTED_BY_CALLBACK)
        Helpers::CoreLog::LogDebug(message);
    else
        Helpers::CoreLog::LogError(message);
    Helpers::CoreLog::LogDebug(L"END: " + description);
    if (mQuiet)
        return false;
    throw WebException(message, result);
}

void TransferHandle::CheckResult(CURLcode result)
{
    if (result != CURLE_OK) {
        throw WebException(L"WebClient Error " + Helpers::FromUtf8(curl_easy_strerror(result)) + L": " +
                               std::to_wstring(static_cast<int>(result)),
                           0);
    }
}

}  // namespace Sonvia::Net
