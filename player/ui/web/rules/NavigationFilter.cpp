/*
 * Decides whether a web view follows a link or the program deals with it instead. BeforeNavigate
 * works out the link's extension and tries the kinds in a fixed order: command and package links,
 * pictures and movies of media hosts, videos, the upload link, then media files. The first kind
 * that fits settles the answer: false stops the navigation, true lets the view load the address.
 * What the program does about a link goes through the host interface, while the filterArmed flag
 * belongs to the caller and carries over from call to call.
 */
#include "NavigationFilter.h"

#include "INavigationFilterHost.h"
#include "PageAddress.h"

#include "helpers/AsciiCase.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"
#include "services/CommandManager.h"

#include "WebLocation.h"

namespace Sonvia::Web {
namespace {

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), std::wstring::npos, end) == 0;
}

// The file name of a path without folder and extension.
std::wstring BaseName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.erase(dot);
    return name;
}

// Percent-encodes the UTF-8 bytes of the text, "/" included, so that it stays a single path
// segment: "a b" gives "a%20b" and "é" gives "%C3%A9".
std::wstring EscapeSegment(const std::wstring& text)
{
    static const char* const digits = "0123456789ABCDEF";
    std::wstring out;
    for (unsigned char c : Helpers::ToUtf8(text)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<wchar_t>(c);
        } else {
            out += L'%';
            out += static_cast<wchar_t>(digits[c >> 4]);
            out += static_cast<wchar_t>(digits[c & 15]);
        }
    }
    return out;
}

// Shows the host as busy until the scope is left, by a return or by an exception. It cannot be
// copied, as each copy would end the busy state once more.
class BusyScope {
public:
    explicit BusyScope(INavigationFilterHost& host) : mHost(host) { mHost.SetBusy(true); }
    ~BusyScope() { mHost.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    INavigationFilterHost& mHost;
};

// A link of the program's own scheme, in any letter case.
bool IsCommandLink(const std::wstring& url)
{
    return Helpers::AsciiLowered(url.substr(0, 6)) == L"sns://";
}

// A page of the service runs command links without a question; for any other page the user's
// answer decides. A page without a host, such as a local one, is named in the question by its
// whole address.
bool CommandLinkAllowed(INavigationFilterHost& host, const std::wstring& url)
{
    const std::wstring page = host.CurrentPageUrl();
    const std::wstring pageHost = PageAddress::Host(page);
    if (NavigationFilter::IsServiceHost(pageHost, host.Setting(L"ServiceHost"), host.Setting(L"ServiceDomain")))
        return true;
    const std::wstring from = pageHost.empty() ? (page.empty() ? std::wstring(L"an unknown page") : page) : pageHost;
    return host.AskToRun(L"The page at " + Helpers::LogLine(from) + L" asks SONVIA to run the link\n" +
                         Helpers::LogLine(url) + L"\n\nDo you want to run it?");
}

// False on every path, because the view itself never loads such a link, whether it was run or
// refused.
bool CommandOrPackageLink(std::wstring& url, const std::wstring& ext, INavigationFilterHost& host)
{
    if (IsCommandLink(url) && !CommandLinkAllowed(host, url))
        return false;
    // Starts after the question, so the panel is not set busy while the user is still being asked.
    BusyScope busy(host);
    int scheme = 0;
    const std::wstring result = host.ExecuteUrl(url, &scheme);
    // A result "/x/My Skin.sns" opens the "SkinUrl" setting followed by "SMy%20Skin".
    if (scheme != 0 && ext == L"sns" && !result.empty())
        host.ShowHomePage(host.Setting(L"SkinUrl") + L"S" + EscapeSegment(BaseName(result)));
    return false;
}

// Expects the extension already in lower case.
bool IsPictureOrMovie(const std::wstring& ext)
{
    for (const wchar_t* kind : {L"png", L"jpg", L"gif", L"swf"}) {
        if (ext == kind)
            return true;
    }
    return false;
}

// Hands the video to the scene together with the page it came from. Without an "snpermalink"
// parameter the scene gets an empty referrer and the flag 1, and the current page becomes the
// background's referrer.
bool VideoLink(std::wstring& url, INavigationFilterHost& host)
{
    const Services::CommandManager::Parameters parameters = Services::CommandManager::ParseUrl(url);
    std::wstring referrer;
    bool notVideoSite = true;
    const auto permalink = parameters.find(L"snpermalink");
    if (permalink != parameters.end()) {
        referrer = permalink->second;
        std::wstring videoSite = host.Setting(L"VideoHost");
        if (videoSite.empty())
            videoSite = NavigationFilter::DefaultVideoHost;
        notVideoSite = Helpers::AsciiLowered(PageAddress::Host(referrer)) != Helpers::AsciiLowered(videoSite);
    }
    // Cuts from the "?" or "&" before the marker to the end: "v.flv?sntype=.flv" gives "v.flv".
    // Parameters behind the marker go too, so they had to be parsed before this. A marker at
    // position 0 has no character before it, and the address becomes empty.
    const size_t marker = url.find(L"sntype=");
    if (marker != std::wstring::npos)
        url.erase(marker == 0 ? 0 : marker - 1);
    host.SetItemVideo(url, referrer, notVideoSite ? 1 : 0);
    host.SetBackgroundReferrer(referrer.empty() ? host.CurrentPageUrl() : referrer);
    return false;
}

}  // namespace

// An empty host is never the service's, and an empty setting matches nothing. The service host
// must match whole, while the domain also takes in the hosts below it.
bool NavigationFilter::IsServiceHost(const std::wstring& host, const std::wstring& serviceHost,
                                     const std::wstring& serviceDomain)
{
    const std::wstring name = Helpers::AsciiLowered(host);
    if (name.empty())
        return false;
    if (!serviceHost.empty() && name == Helpers::AsciiLowered(serviceHost))
        return true;
    const std::wstring domain = Helpers::AsciiLowered(serviceDomain);
    if (domain.empty())
        return false;
    return name == domain || EndsWith(name, L"." + domain);
}

bool NavigationFilter::BeforeNavigate(std::wstring& url, bool& filterArmed, INavigationFilterHost& host)
{
    // An unarmed filter lets one navigation through unexamined and arms itself for the next, so a
    // caller that wants another load to pass has to clear the flag first.
    if (!filterArmed) {
        filterArmed = true;
        return true;
    }
    host.TakeFocus();

    // A web address's kind is its path's: a signed link's query is no part
    // of it. In any letter case: "WEB3.PLS" is a list as "web3.pls" is.
    const std::wstring ext = sonvia::LowerExtension(Services::IsWebLocation(url) ? sonvia::LocationExtension(url)
                                                                                 : PageAddress::Extension(url));
    if (IsCommandLink(url) || ext == L"sns")
        return CommandOrPackageLink(url, ext, host);

    const std::wstring linkHost = Helpers::AsciiLowered(PageAddress::Host(url));

    // Both conditions are needed: a picture on another host goes on to the tests below and usually
    // loads as a page.
    if (host.IsMediaHost(linkHost) && IsPictureOrMovie(ext)) {
        // It comes into the scene once it is in; the page stays.
        host.FetchVisualFile(url);
        return false;
    }

    // The marker lets an address count as a video when its path has another ending or none.
    if (ext == L"flv" || url.find(L"sntype=.flv") != std::wstring::npos)
        return VideoLink(url, host);

    // The size test asks for something before the seven characters of "#Upload". The link is used
    // up even when the chooser is cancelled.
    if (url.size() > 7 && EndsWith(url, L"#Upload")) {
        const std::wstring chosen = host.ChooseImageFile();
        if (!chosen.empty())
            host.DownloadVisualFile(chosen, true);
        return false;
    }

    // Brought into the same form as `ext`, so that the plain comparisons below ignore letter case.
    std::vector<std::wstring> extensions = host.MediaExtensions();
    for (std::wstring& extension : extensions)
        extension = sonvia::LowerExtension(extension);
    // With Alt held, a media file named inside the link counts too: for "play?file=song.mp3" and
    // the extension "mp3", the value "song.mp3" is made absolute and handed over. The list's order
    // comes first, so a query value with an earlier extension wins over a base address with a
    // later one.
    if (host.IsAltDown()) {
        std::wstring text = url;
        std::wstring base;
        const Services::CommandManager::Parameters pairs =
            Services::CommandManager::ParseQuery(Helpers::UriParts::Parse(Helpers::ToUtf8(url)), text, base);
        // The address before the query, or one a query value names, by the
        // ending of its path as every link's kind is read.
        for (const std::wstring& extension : extensions) {
            if (extension.empty())
                continue;
            // HandleMediaLink answers true when the program took the link, which stops the
            // navigation. When it declines, the view loads the link and no further match is tried.
            if (sonvia::LocationLowerExtension(base) == extension)
                return !host.HandleMediaLink(host.MakeAbsoluteURL(base));
            for (const auto& [key, value] : pairs) {
                if (sonvia::LocationLowerExtension(value) == extension)
                    return !host.HandleMediaLink(host.MakeAbsoluteURL(value));
            }
        }
    }

    // Reached without Alt, or when nothing inside the link matched. An empty entry is passed over,
    // as it would equal the extension of a link that has none.
    for (const std::wstring& extension : extensions) {
        if (!extension.empty() && ext == extension)
            return !host.HandleMediaLink(url);
    }
    return true;
}

}  // namespace Sonvia::Web
