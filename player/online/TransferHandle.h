#pragma once

#include <curl/curl.h>

#include <atomic>
#include <string>

namespace Sonvia::Net {

// One libcurl easy handle, made for one operation of the web client on the
// caller's thread and cleaned up with it. It carries what every transfer
// shares: the time-outs of the settings, the user agent, an error buffer,
// HTTP statuses of 400 and more as failures, the allowed protocols (http,
// https and ftp; redirects to http and https only) and, when the client has
// one, the abort flag, checked while the transfer runs. Perform on the GUI
// thread is a fault of its caller (GuiThreadGuard).
class TransferHandle {
public:
    // Throws WebException "Cannot initialize libcurl" (code 0) when libcurl
    // gives no handle, or the option failure of SetOption.
    TransferHandle(bool quiet, const std::atomic<bool>* abort);
    ~TransferHandle();
    TransferHandle(const TransferHandle&) = delete;
    TransferHandle& operator=(const TransferHandle&) = delete;

    CURL* Get() const { return mHandle; }
    bool IsQuiet() const { return mQuiet; }

    void SetOption(CURLoption option, long value);
    void SetOption(CURLoption option, const char* value);
    void SetOption(CURLoption option, void* value);
    // Any option whose argument is a callback.
    template <class Function>
    void SetCallback(CURLoption option, Function* function)
    {
        CheckResult(curl_easy_setopt(mHandle, option, function));
    }

    // Runs the transfer. True on success; on failure the error is logged and a
    // quiet handle gives false while another raises WebException with the
    // same message and libcurl's code.
    bool Perform(const std::wstring& description);
    // The code of the last Perform, 0 before one.
    int GetResultCode() const { return mResultCode; }
    // The operation ended the transfer itself for that reason.
    void SetResultCode(int code) { mResultCode = code; }

    // Raises WebException ("WebClient Error %s: %i", code 0) for a result
    // other than CURLE_OK, quiet or not.
    static void CheckResult(CURLcode result);

private:
    CURL* mHandle = nullptr;
    char mErrorBuffer[CURL_ERROR_SIZE];
    bool mQuiet;
    int mResultCode = 0;
};

}  // namespace Sonvia::Net
