#include "manager/WebListFetch.h"

#include "errors/WebException.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistHost.h"
#include "services/LogManager.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Sonvia::Services {
namespace {

bool IsSet(const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load();
}

// What the web client's failure means to the user.
std::wstring WhyNotFetched(const WebException& error)
{
    switch (error.GetResultCode()) {
    case WebException::TimedOut:
        return L"the server did not answer in time";
    case WebException::CouldNotResolve:
    case WebException::CouldNotConnect:
        return L"the server could not be reached";
    case WebException::TooLarge:
        return L"it is larger than " + std::to_wstring(WebListFetch::MaxBytes >> 20) + L" MB, which no playlist file is";
    case WebException::HttpError: {
        // The client's text ends in the status the server answered with.
        const std::wstring message = error.GetMessage();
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

WebListFetch::WebListFetch(PlaylistHost& host, std::wstring folder) : mHost(host), mFolder(std::move(folder)) {}

WebListFetch::~WebListFetch()
{
    Remove();
}

bool WebListFetch::IsPlainExtension(const std::wstring& extension)
{
    if (extension.empty())
        return false;
    for (wchar_t c : extension) {
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        if (!plain)
            return false;
    }
    return true;
}

bool WebListFetch::Run(const std::wstring& address, const std::wstring& extension, const std::atomic<bool>* stop)
{
    Remove();
    mFailure.clear();
    mStopped = false;
    if (!IsPlainExtension(extension)) {
        Fail(address, L"its address does not tell what kind of playlist file it is");
        return false;
    }
    // A name of its own, made here: a fetch never meets another's copy.
    std::string name = Helpers::ToUtf8(mFolder + L"/playlist-XXXXXX." + extension);
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int file = ::mkstemps(buffer.data(), static_cast<int>(extension.size() + 1));
    if (file < 0) {
        Fail(address, L"the temporary folder takes no file");
        return false;
    }
    ::close(file);
    mPath = Helpers::FromUtf8(buffer.data());

    std::wstring why;
    bool done = false;
    try {
        done = mHost.DownloadFile(address, mPath, MaxBytes, stop);
        if (!done)
            why = L"the transfer broke off before its end";
    } catch (const WebException& error) {
        why = WhyNotFetched(error);
    } catch (const Exception& error) {
        why = error.GetMessage();
    }
    if (done)
        return true;
    Remove();
    if (IsSet(stop)) {
        mStopped = true;
        return false;
    }
    Fail(address, why);
    return false;
}

void WebListFetch::Fail(const std::wstring& address, const std::wstring& why)
{
    mFailure = L"The playlist \"" + Helpers::LogLine(address) + L"\" could not be fetched: " + why + L".";
    LogManager::GetInstance()->LogError(L"Queue Manager: the playlist " + Helpers::LogQuoted(address) +
                                        L" could not be fetched: " + why + L".");
}

std::wstring WebListFetch::Release()
{
    return std::exchange(mPath, std::wstring());
}

void WebListFetch::Remove()
{
    if (mPath.empty())
        return;
    std::remove(Helpers::ToUtf8(mPath).c_str());
    mPath.clear();
}

}  // namespace Sonvia::Services
