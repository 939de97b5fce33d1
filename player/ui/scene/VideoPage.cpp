/*
 * Turns the text of a watch page into the address of its stream by string work alone, without any
 * network access. HostOf reduces an address to its bare host, and FindStreamAddress walks a page
 * line by line and puts the two values it finds behind the host its caller passes in. The two
 * methods share no state and do not call each other.
 */
#include "VideoPage.h"

#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"
#include "services/CommandManager.h"

#include <cctype>

namespace Sonvia::UI::Controls {

std::wstring VideoPage::HostOf(const std::wstring& address)
{
    const Helpers::UriParts parts = Helpers::UriParts::Parse(Helpers::ToUtf8(address));
    if (!parts.hasAuthority)
        return std::wstring();
    std::string host = parts.authority;
    // The last '@' ends the user part, so a@b@host still gives host.
    const size_t user = host.rfind('@');
    if (user != std::string::npos)
        host.erase(0, user + 1);
    // An IPv6 host has colons of its own, so it is cut after the bracket: [::1]:80 gives [::1],
    // and without a closing bracket the host is empty.
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        host = close == std::string::npos ? std::string() : host.substr(0, close + 1);
    } else {
        const size_t colon = host.rfind(':');
        if (colon != std::string::npos)
            host.erase(colon);
    }
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Helpers::FromUtf8(host);
}

std::wstring VideoPage::FindStreamAddress(const std::wstring& page, const std::wstring& host)
{
    size_t start = 0;
    while (start < page.size()) {
        size_t end = page.find(L'\n', start);
        if (end == std::wstring::npos)
            end = page.size();
        std::wstring line = page.substr(start, end - start);
        // For a last line without a newline this is size + 1, which ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        if (line.empty() || line.find(L"&t=") == std::wstring::npos)
            continue;
        const Services::CommandManager::Parameters parameters = Services::CommandManager::ParseUrl(line);
        const auto id = parameters.find(L"video_id");
        const auto t = parameters.find(L"t");
        if (id == parameters.end() || t == parameters.end() || id->second.empty() || t->second.empty())
            continue;
        return L"http://" + host + L"/get_video?video_id=" + id->second + L"&t=" + t->second;
    }
    return std::wstring();
}

}  // namespace Sonvia::UI::Controls
