/*
 * Turns a start-up argument into the text to open. File addresses are tried first, then whatever
 * must stay as given is returned, and only a relative path is joined to the working folder. An
 * argument that cannot be converted comes back unchanged.
 */
#include "OpenArguments.h"

#include "FileSystemPath.h"
#include "helpers/RemoteTest.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace Sonvia::UI {
namespace {

// "scheme://", the form the program's addresses take; "a:b.mp3" stays a file name.
bool HasScheme(const std::wstring& text)
{
    const size_t colon = text.find(L"://");
    if (colon == std::wstring::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const wchar_t c = text[i];
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!(letter || (i > 0 && ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.'))))
            return false;
    }
    return true;
}

bool IsFileScheme(const std::wstring& text)
{
    if (text.size() < 7)
        return false;
    std::wstring scheme = text.substr(0, 7);
    for (wchar_t& c : scheme) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return scheme == L"file://";
}

}  // namespace

std::wstring OpenArguments::Resolve(const std::wstring& argument, const std::wstring& workingFolder)
{
    if (argument.empty())
        return argument;
    if (IsFileScheme(argument)) {
        const Helpers::UriParts uri = Helpers::UriParts::Parse(Helpers::ToUtf8(argument));
        // Only this machine's files; another host's stays an address.
        if (uri.authority != "" && uri.authority != "localhost")
            return argument;
        bool wellFormed = true;
        const std::string path = Helpers::PercentDecode(uri.path, &wellFormed);
        // A malformed escape or a path without a leading slash leaves the address as it was.
        if (!wellFormed || path.empty() || path[0] != '/')
            return argument;
        return sonvia::PathText(path);
    }
    // A web location also without a host ("http:/x") is no path of this folder.
    if (HasScheme(argument) || Services::IsWebLocation(argument) || argument[0] == L'/' || workingFolder.empty())
        return argument;
    // "../a.mp3" in "/home/music" becomes "/home/a.mp3". The work is on the text alone, so the
    // file need not exist and symbolic links are not followed.
    return sonvia::FromPath((sonvia::ToPath(workingFolder) / sonvia::ToPath(argument)).lexically_normal());
}

std::wstring OpenArguments::WorkingFolder()
{
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer was too small. It doubles from 4096 bytes, and the last try is
        // at 2 MiB; other errors end at once.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
    return sonvia::PathText(buffer.data());
}

}  // namespace Sonvia::UI
