/*
 * Keeps one downloaded file under a unique temporary name until it is moved into place or deleted.
 * The methods share mPath: Run sets it once the file exists, MoveTo and Remove clear it, and empty
 * means nothing is held. MoveTo therefore returns false unless a Run succeeded before it.
 */
#include "TempDownload.h"

#include "WebClient.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Sonvia::Net {

TempDownload::TempDownload(std::wstring folder, std::wstring prefix, std::wstring suffix)
    : mFolder(std::move(folder)), mPrefix(std::move(prefix)), mSuffix(std::move(suffix))
{
}

TempDownload::~TempDownload()
{
    Remove();
}

bool TempDownload::Run(const std::wstring& address, std::size_t maxBytes, const std::atomic<bool>* stop)
{
    Remove();
    const std::string suffix = Helpers::ToUtf8(mSuffix);
    const std::string pattern = Helpers::ToUtf8(mFolder + L"/" + mPrefix + L"-XXXXXX") + suffix;
    // mkstemps overwrites the six X's in place, so it needs a writable, terminated buffer; the
    // suffix length counts UTF-8 bytes, 4 for ".sns".
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int file = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (file < 0) {
        Helpers::CoreLog::LogError(L"WebClient Error: no file of its own in " + Helpers::LogQuoted(mFolder) +
                                   L" for " + Helpers::LogQuoted(address));
        return false;
    }
    ::close(file);
    mPath = Helpers::FromUtf8(name.data());
    bool done = false;
    try {
        WebClient client(true);
        client.SetAbortFlag(stop);
        client.SetTimeouts(mTotalTimeout, mConnectTimeout);
        done = client.DownloadFile(address, mPath, maxBytes);
    } catch (const Exception& error) {
        Helpers::CoreLog::LogError(error.GetMessage());
    }
    if (!done)
        Remove();
    return done;
}

bool TempDownload::MoveTo(const std::wstring& path)
{
    if (mPath.empty())
        return false;
    // rename cannot cross file systems, so the folder must share one with the target.
    if (std::rename(Helpers::ToUtf8(mPath).c_str(), Helpers::ToUtf8(path).c_str()) != 0) {
        Remove();
        return false;
    }
    // The old name is free again; keeping it could make Remove delete another download's file.
    mPath.clear();
    return true;
}

void TempDownload::Remove()
{
    if (mPath.empty())
        return;
    std::remove(Helpers::ToUtf8(mPath).c_str());
    mPath.clear();
}

}  // namespace Sonvia::Net
