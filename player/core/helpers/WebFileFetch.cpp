/*
 * Fetches one web resource into a temporary file with a name of its own and owns that file until
 * it is released, moved or removed. Run makes the empty file, hands its path to the transfer and,
 * on failure, deletes it and turns the error into a sentence for the user and the log. mPath
 * carries the ownership: the destructor removes whatever it names, and Release, MoveTo and Remove
 * empty it. A caller whose own check rejects the copy calls Refuse, which names the address stored
 * by the last Run.
 */
#include "helpers/WebFileFetch.h"

#include "FileSystemPath.h"
#include "errors/WebException.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/TemporaryFiles.h"
#include "helpers/Utf8Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Sonvia::Helpers {
namespace {

bool IsSet(const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load();
}

// What the web client's failure means to the user.
std::wstring WhyNotFetched(const WebException& error, const WebFileFetch::Kind& kind)
{
    switch (error.GetResultCode()) {
    case WebException::TimedOut:
        return L"the transfer timed out";
    case WebException::PartialFile:
    case WebException::ReceiveError:
        return L"the transfer broke off before its end";
    case WebException::CouldNotResolve:
    case WebException::CouldNotConnect:
        return L"the server could not be reached";
    case WebException::TooLarge:
        // The shift gives whole megabytes, rounded down: a limit of 16777216 bytes reads as 16 MB.
        return L"it is larger than " + std::to_wstring(kind.maxBytes >> 20) + L" MB, which no " + kind.whole + L" is";
    case WebException::HttpError: {
        // The client's text ends in the status the server answered with.
        const std::wstring message = error.GetMessage();
        // Walks back over the digits at the end: a message ending in "error: 404" yields "HTTP
        // 404". Without a digit at the end nothing is left to quote, and the sentence goes without
        // a status.
        size_t digits = message.size();
        while (digits > 0 && std::iswdigit(message[digits - 1]))
            --digits;
        return digits < message.size() ? L"the server answered with an error (HTTP " + message.substr(digits) + L")"
                                       : L"the server answered with an error";
    }
    case 0:
        return error.GetMessage().empty() ? L"the server sent nothing" : error.GetMessage();
    default:
        return L"the transfer failed (" + error.GetMessage() + L")";
    }
}

}  // namespace

WebFileFetch::WebFileFetch(const Kind& kind, Transfer transfer, std::wstring folder)
    : mKind(kind), mTransfer(std::move(transfer)), mFolder(std::move(folder))
{
}

WebFileFetch::~WebFileFetch()
{
    Remove();
}

bool WebFileFetch::IsPlainExtension(const std::wstring& extension)
{
    // An empty extension is refused too, and so are dots and separators: "mp3" passes, "tar.gz"
    // and "../x" do not.
    if (extension.empty())
        return false;
    for (wchar_t c : extension) {
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        if (!plain)
            return false;
    }
    return true;
}

bool WebFileFetch::Run(const std::wstring& address, const std::wstring& extension, const std::atomic<bool>* stop)
{
    // The last run's copy and outcome go first, so that the getters tell of this run even when it
    // returns early.
    Remove();
    mAddress = address;
    mFailure.clear();
    mStopped = false;
    mHttpError = false;
    if (!IsPlainExtension(extension)) {
        Fail(address, std::wstring(L"its address does not tell what kind of ") + mKind.whole + L" it is");
        return false;
    }
    // A name of its own, made here: a fetch never meets another's copy.
    std::string name = sonvia::PathBytes(mFolder + L"/" + mKind.stem + L"-XXXXXX." + extension);
    // mkstemps writes the final name over the six X's in place, so it needs a writable array that
    // ends in NUL.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const std::string made = TemporaryFiles::Make([&] {
        // The suffix length counts the dot: "mp3" gives 4. Characters can stand for bytes here
        // because the check above let only ASCII through.
        const int file = ::mkstemps(buffer.data(), static_cast<int>(extension.size() + 1));
        if (file < 0)
            return std::string();
        ::close(file);
        return std::string(buffer.data());
    });
    if (made.empty()) {
        // Counts as a stop, not a failure, so no message is set and nothing is logged.
        if (errno == ECANCELED) {
            mStopped = true;
            return false;
        }
        Fail(address, L"the temporary folder takes no file");
        return false;
    }
    mPath = sonvia::PathText(made);

    std::wstring why;
    bool done = false;
    try {
        done = mTransfer(address, mPath, mKind.maxBytes, stop);
        if (!done)
            why = L"the transfer broke off before its end";
    } catch (const WebException& error) {
        why = WhyNotFetched(error, mKind);
        mHttpError = error.GetResultCode() == WebException::HttpError;
    } catch (const Exception& error) {
        why = error.GetMessage();
    }
    // A finished copy is kept even if the stop flag was set in the meantime.
    if (done)
        return true;
    Remove();
    // The program is closing and let this fetch go: nobody waits for its end.
    if (IsSet(stop) || TemporaryFiles::IsClosed()) {
        mStopped = true;
        // A stop outranks what the transfer reported: an HTTP error noted above is dropped and
        // mFailure stays empty.
        mHttpError = false;
        return false;
    }
    Fail(address, why);
    return false;
}

void WebFileFetch::Fail(const std::wstring& address, const std::wstring& why)
{
    mFailure = std::wstring(L"The ") + mKind.noun + L" \"" + LogLine(address) +
               L"\" could not be fetched: " + why + L".";
    CoreLog::LogError(std::wstring(mKind.logName) + L": the " + mKind.noun + L" " + LogQuoted(address) +
                      L" could not be fetched: " + why + L".");
}

void WebFileFetch::Refuse(const std::wstring& why)
{
    // Remove leaves mAddress alone, so the messages below can still name where the copy came from.
    Remove();
    mFailure =
        L"What came from \"" + LogLine(mAddress) + L"\" is no " + mKind.whole + L" that can be read: " + why + L".";
    CoreLog::LogError(std::wstring(mKind.logName) + L": what came from " + LogQuoted(mAddress) + L" is no " +
                      mKind.whole + L" that can be read: " + why + L".");
}

std::wstring WebFileFetch::Release()
{
    if (!mPath.empty())
        TemporaryFiles::Forget(sonvia::PathBytes(mPath));
    // Leaves mPath empty, so the destructor finds nothing to remove.
    return std::exchange(mPath, std::wstring());
}

bool WebFileFetch::MoveTo(const std::wstring& path)
{
    if (mPath.empty())
        return false;
    // rename works only within one file system. On failure the copy is deleted, so a caller cannot
    // try again with another path.
    if (std::rename(sonvia::PathBytes(mPath).c_str(), sonvia::PathBytes(path).c_str()) != 0) {
        Remove();
        return false;
    }
    TemporaryFiles::Forget(sonvia::PathBytes(mPath));
    mPath.clear();
    return true;
}

void WebFileFetch::Remove()
{
    if (mPath.empty())
        return;
    TemporaryFiles::Remove(sonvia::PathBytes(mPath));
    mPath.clear();
}

}  // namespace Sonvia::Helpers
