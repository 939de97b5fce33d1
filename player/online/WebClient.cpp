/*
 * Runs HTTP downloads and form posts over libcurl, each operation with a TransferHandle of its
 * own. A public method builds the handle, applies the client's time limits, sets up and performs
 * the transfer, and keeps the result code for GetLastResultCode. Downloads stream through
 * WriteToStream, which also enforces the size limit; those into a file go to a part file that is
 * renamed at the end. Fail turns an error into false or a WebException, depending on whether the
 * handle is quiet.
 */
#include "WebClient.h"

#include "FileSystemPath.h"
#include "GuiThreadGuard.h"
#include "LoginCookies.h"
#include "ServiceReachability.h"
#include "TransferHandle.h"
#include "WebLocation.h"
#include "errors/WebException.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/TemporaryFiles.h"
#include "helpers/Utf8Text.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <ostream>
#include <sstream>

namespace Sonvia::Net {
namespace {

// Where a GET writes: the caller's stream, with a count and an optional limit.
struct StreamTarget {
    std::ostream* out;
    size_t written;
    size_t limit;  // 0: none
    bool overLimit = false;
};

// Refuses a chunk that would pass the limit as a whole, so no more than limit bytes reach the
// stream. With limit 100 and 84 written, 16 more bytes fit; with 90 written they are refused and
// the count stays 90.
size_t WriteToStream(char* data, size_t size, size_t count, void* userData)
{
    auto* target = static_cast<StreamTarget*>(userData);
    const size_t bytes = size * count;
    if (target->limit != 0 && target->written + bytes > target->limit) {
        target->overLimit = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    target->out->write(data, static_cast<std::streamsize>(bytes));
    // libcurl stops when the callback takes fewer bytes than it was offered, so a stream that
    // fails ends the transfer at once.
    if (!*target->out)
        return 0;
    target->written += bytes;
    return bytes;
}

// The answer to a form post is not wanted: it is counted and dropped, and
// one larger than MaxAnswerBytes ends the transfer (CURLE_WRITE_ERROR).
size_t DiscardAnswer(char*, size_t size, size_t count, void* userData)
{
    auto* taken = static_cast<size_t*>(userData);
    *taken += size * count;
    // The sum runs over all chunks: an answer of exactly 1048576 bytes passes, one byte more ends
    // the post.
    return *taken > WebClient::MaxAnswerBytes ? 0 : size * count;
}

// Overwrites a secret before its memory goes back.
void Wipe(std::string& secret)
{
    // Writing through a volatile pointer keeps the compiler from dropping the zeros as dead
    // stores. It must happen before clear(), which only sets the length and leaves the characters
    // in memory.
    volatile char* bytes = secret.empty() ? nullptr : &secret[0];
    for (size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
}

}  // namespace

WebClient::WebClient(bool quiet) : mQuiet(quiet) {}

WebClient::~WebClient() = default;

int WebClient::Release()
{
    // The client must have been made with new, and nothing may touch it after this call.
    delete this;
    return 0;
}

int WebClient::GetLastResultCode()
{
    return mLastResultCode;
}

// A WebException becomes false plus its result code; other exceptions pass through. Bytes that
// arrived before a failure stay in the caller's stream.
bool WebClient::Get(const char* url, std::ostream& out)
{
    try {
        TransferHandle handle(mQuiet, mAbort);
        ApplyTimeouts(handle);
        const bool done = GetToStream(handle, url == nullptr ? std::string() : std::string(url), out, 0);
        mLastResultCode = handle.GetResultCode();
        return done;
    } catch (const WebException& error) {
        mLastResultCode = error.GetResultCode();
        return false;
    }
}

// Call it after the handle is made and before Perform. A limit of 0 or less sets nothing, so what
// the handle already has stays in force.
void WebClient::ApplyTimeouts(TransferHandle& handle) const
{
    if (mTotalTimeout > 0)
        handle.SetOption(CURLOPT_TIMEOUT, mTotalTimeout);
    if (mConnectTimeout > 0)
        handle.SetOption(CURLOPT_CONNECTTIMEOUT, mConnectTimeout);
}

bool WebClient::IsOnline()
{
    // The check waits on the network for seconds: the window reads what the
    // background check found last instead.
    if (GuiThreadGuard::IsGuiThread())
        return ServiceReachability::Known() == ServiceReachability::State::Reachable;
    return ServiceReachability::Await(mAbort);
}

// The result code is stored on both ways out, before the exception goes on, so a caller that
// catches it can still ask GetLastResultCode.
bool WebClient::DownloadFile(const std::wstring& url, const std::wstring& path, size_t maxBytes)
{
    TransferHandle handle(mQuiet, mAbort);
    ApplyTimeouts(handle);
    try {
        const bool done = DownloadToFile(handle, Helpers::ToUtf8(url), sonvia::PathBytes(path), maxBytes);
        mLastResultCode = handle.GetResultCode();
        return done;
    } catch (const WebException& error) {
        mLastResultCode = error.GetResultCode();
        throw;
    }
}

// The text is decoded only once it is complete, so a UTF-8 character split between two chunks
// comes out whole. An empty result may be a failure or an empty answer; the last result code tells
// which.
std::wstring WebClient::DownloadToString(const char* url)
{
    std::ostringstream text;
    try {
        TransferHandle handle(mQuiet, mAbort);
        ApplyTimeouts(handle);
        const bool done = GetToStream(handle, url == nullptr ? std::string() : std::string(url), text, MaxTextBytes);
        mLastResultCode = handle.GetResultCode();
        if (!done)
            return std::wstring();
    } catch (const WebException& error) {
        mLastResultCode = error.GetResultCode();
        return std::wstring();
    }
    return Helpers::FromUtf8(text.str());
}

bool WebClient::GetToStream(TransferHandle& handle, const std::string& url, std::ostream& out, size_t limit)
{
    // libcurl keeps only the address of this local, which is enough because Perform returns before
    // it goes out of scope.
    StreamTarget target{&out, 0, limit};
    handle.SetOption(CURLOPT_HTTPGET, 1L);
    const std::string request = sonvia::EncodedWebLocation(std::string_view(url));
    handle.SetOption(CURLOPT_URL, request.c_str());
    handle.SetCallback(CURLOPT_WRITEFUNCTION, &WriteToStream);
    handle.SetOption(CURLOPT_WRITEDATA, static_cast<void*>(&target));
    handle.SetOption(CURLOPT_FOLLOWLOCATION, 1L);
    // The log line shows the address as the caller gave it, not the percent-encoded form that is
    // requested.
    return handle.Perform(L"Downloading " + Helpers::LogQuoted(Helpers::FromUtf8(url)));
}

bool WebClient::Fail(const TransferHandle& handle, const std::wstring& message, int code)
{
    // The handle decides, not mQuiet. Since this either throws or gives false, callers can write
    // "return Fail(...)" for both kinds.
    if (handle.IsQuiet())
        return false;
    throw WebException(message, code);
}

bool WebClient::DownloadToFile(TransferHandle& handle, const std::string& url, const std::string& path,
                               size_t maxBytes)
{
    if (path.empty())
        return Fail(handle, L"Invalid filename", 0);
    // The whole answer or nothing: the file appears under its name only once
    // the transfer has succeeded.
    const std::string partPath = path + ".part";
    std::ofstream file;
    // The file is opened inside Make, and the lambda answers the part path or, when opening
    // failed, an empty string. The path is thus registered as a temporary file together with its
    // creation.
    const bool opened = !Helpers::TemporaryFiles::Make([&] {
                           file.open(partPath, std::ios::binary | std::ios::trunc);
                           return file.is_open() ? partPath : std::string();
                       }).empty();
    if (!opened)
        return Fail(handle, L"Could not open file ('" + sonvia::PathText(path) + L"') for write.", 0);

    // Errors of the transfer are held here instead of leaving the function, because the file must
    // first be closed and its part removed.
    std::wstring failure;
    int failureCode = 0;
    bool done = false;
    StreamTarget target{&file, 0, maxBytes};
    try {
        // A length announced beyond the limit ends the transfer before any byte.
        if (maxBytes != 0)
            TransferHandle::CheckResult(
                curl_easy_setopt(handle.Get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes)));
        handle.SetOption(CURLOPT_HTTPGET, 1L);
        const std::string request = sonvia::EncodedWebLocation(std::string_view(url));
        handle.SetOption(CURLOPT_URL, request.c_str());
        handle.SetCallback(CURLOPT_WRITEFUNCTION, &WriteToStream);
        handle.SetOption(CURLOPT_WRITEDATA, static_cast<void*>(&target));
        handle.SetOption(CURLOPT_FOLLOWLOCATION, 1L);
        done = handle.Perform(L"Downloading " + Helpers::LogQuoted(Helpers::FromUtf8(url)));
    } catch (const WebException& error) {
        failure = error.GetMessage();
        failureCode = error.GetResultCode();
    } catch (const Exception&) {
    } catch (const std::exception&) {
    }
    // Closing flushes the last buffered bytes, so a full disk may show only now. The check has to
    // come before the rename, or a short file could get the final name.
    file.close();
    if (file.fail())
        done = false;

    // Too large shows in three ways: WriteToStream refused a chunk, a throwing handle raised
    // libcurl's code, or a quiet handle only recorded it. This test comes first, since a length
    // refused in advance also leaves written at 0.
    if (target.overLimit || failureCode == CURLE_FILESIZE_EXCEEDED ||
        handle.GetResultCode() == CURLE_FILESIZE_EXCEEDED) {
        Helpers::TemporaryFiles::Remove(partPath);
        // A chunk refused by WriteToStream ends as CURLE_WRITE_ERROR, so the code is replaced to
        // make both kinds of excess look the same to the caller.
        handle.SetResultCode(CURLE_FILESIZE_EXCEEDED);
        const std::wstring message = L"WebClient Error: the file is larger than " + std::to_wstring(maxBytes) + L" bytes";
        Helpers::CoreLog::LogError(message);
        return Fail(handle, message, CURLE_FILESIZE_EXCEEDED);
    }
    // Nothing arrived, so the held message and code are reported. Once bytes have arrived, a
    // failure gives plain false, even from a throwing client.
    if (target.written == 0) {
        Helpers::TemporaryFiles::Remove(partPath);
        return Fail(handle, failure, failureCode);
    }
    if (!done) {
        // Cut off part-way: nothing is kept and nothing is raised.
        Helpers::TemporaryFiles::Remove(partPath);
        return false;
    }
    // rename replaces an earlier file at the path in one step, so a reader sees the old content or
    // the new, not a mixture.
    if (std::rename(partPath.c_str(), path.c_str()) != 0) {
        Helpers::TemporaryFiles::Remove(partPath);
        return Fail(handle, L"Could not open file ('" + sonvia::PathText(path) + L"') for write.", 0);
    }
    // The part file now lives under its final name, so its old path is dropped from the list
    // without deleting anything.
    Helpers::TemporaryFiles::Forget(partPath);
    return true;
}

// The form and the cookie header are declared outside the try block, so both ways out can free the
// one and wipe the other. The handle is local to the block and goes before the form it refers to.
bool WebClient::PostForm(const char* url, bool quiet)
{
    const std::string address = url == nullptr ? std::string() : std::string(url);
    std::string cookieHeader;
    curl_mime* form = nullptr;
    size_t answerBytes = 0;
    bool done = false;
    try {
        TransferHandle handle(quiet || mQuiet, mAbort);
        ApplyTimeouts(handle);
        form = curl_mime_init(handle.Get());
        if (form == nullptr)
            throw WebException(L"WebClient Error " + Helpers::FromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY)) + L": " +
                                   std::to_wstring(static_cast<int>(CURLE_OUT_OF_MEMORY)),
                               0);
        for (const auto& [name, value] : mTextFields) {
            curl_mimepart* part = curl_mime_addpart(form);
            const std::string text = Helpers::ToUtf8(value);
            TransferHandle::CheckResult(curl_mime_name(part, Helpers::ToUtf8(name).c_str()));
            // libcurl copies the name and the data, so these temporaries may go at the end of the
            // pass. The explicit size keeps zero bytes inside a value.
            TransferHandle::CheckResult(curl_mime_data(part, text.data(), text.size()));
        }
        for (const auto& [name, file] : mFileParts) {
            curl_mimepart* part = curl_mime_addpart(form);
            TransferHandle::CheckResult(curl_mime_name(part, Helpers::ToUtf8(name).c_str()));
            // Only the path is noted here; the content is read while sending, so the file must
            // stay in place until Perform returns.
            TransferHandle::CheckResult(curl_mime_filedata(part, sonvia::PathBytes(file.first).c_str()));
            TransferHandle::CheckResult(curl_mime_type(part, Helpers::ToUtf8(file.second).c_str()));
        }
        handle.SetOption(CURLOPT_URL, address.c_str());
        if (LoginCookies::MaySendTo(address)) {
            cookieHeader = LoginCookies::BuildHeader(Helpers::FromUtf8(address));
            handle.SetOption(CURLOPT_COOKIE, cookieHeader.c_str());
        }
        handle.SetOption(CURLOPT_MIMEPOST, static_cast<void*>(form));
        handle.SetCallback(CURLOPT_WRITEFUNCTION, &DiscardAnswer);
        handle.SetOption(CURLOPT_WRITEDATA, static_cast<void*>(&answerBytes));
        done = handle.Perform(L"Uploading " + Helpers::LogQuoted(Helpers::FromUtf8(address)));
        mLastResultCode = handle.GetResultCode();
    } catch (const Exception& error) {
        // Only a WebException carries a result code; after another exception the code of the
        // previous operation stays.
        if (const auto* transfer = dynamic_cast<const WebException*>(&error))
            mLastResultCode = transfer->GetResultCode();
        // form may still be null when the handle or curl_mime_init failed, which curl_mime_free
        // accepts.
        curl_mime_free(form);
        ClearForm();
        Wipe(cookieHeader);
        // The handle is quiet when either side is, but errors raised while the form is built are
        // swallowed only when both are.
        if (quiet && mQuiet)
            return false;
        throw;
    }
    curl_mime_free(form);
    ClearForm();
    Wipe(cookieHeader);
    return done;
}

void WebClient::ClearForm()
{
    mTextFields.clear();
    mFileParts.clear();
}

void WebClient::SetGuiThread(std::thread::id id)
{
    GuiThreadGuard::SetGuiThread(id);
}

void WebClient::SetGuiThreadTransfersFatal(bool fatal)
{
    GuiThreadGuard::SetFatal(fatal);
}

Helpers::WebFileFetch::Transfer WebClient::FileTransfer(long totalSeconds, long connectSeconds)
{
    // The limits are captured by value, since the function is called long after FileTransfer has
    // returned. Each call has its own client, so calls share neither result code nor stop flag.
    return [totalSeconds, connectSeconds](const std::wstring& address, const std::wstring& path,
                                          std::size_t maxBytes, const std::atomic<bool>* stop) {
        WebClient client(false);
        client.SetAbortFlag(stop);
        client.SetTimeouts(totalSeconds, connectSeconds);
        if (client.DownloadFile(address, path, maxBytes))
            return true;
        // Ended part-way, which the client does not raise: the fetch tells
        // why from the code, as for a failure before the first byte.
        const int code = client.GetLastResultCode();
        // False with CURLE_OK means the transfer went well but closing the file failed, so
        // libcurl's text would say "No error".
        if (code == CURLE_OK)
            throw WebException(L"the copy could not be written", 0);
        throw WebException(L"WebClient Error: " + Helpers::FromUtf8(curl_easy_strerror(static_cast<CURLcode>(code))),
                           code);
    };
}

std::wstring WebClient::GetFileName(const std::wstring& url)
{
    // A signed link's query may hold "/" and never names the file.
    if (sonvia::IsWebLocation(url))
        return sonvia::LocationFileName(url);
    // Backslashes count only when there is no slash at all: "C:\music\a.mp3" gives "a.mp3", and
    // "/music/" gives an empty name.
    size_t separator = url.rfind(L'/');
    if (separator == std::wstring::npos)
        separator = url.rfind(L'\\');
    if (separator == std::wstring::npos)
        return std::wstring();
    return url.substr(separator + 1);
}

}  // namespace Sonvia::Net
