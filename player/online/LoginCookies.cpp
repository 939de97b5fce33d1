/*
 * Builds the login cookies' names from the service settings, reads their values through one
 * program-wide source and decides which addresses may receive them. Names are worked out on each
 * call, so a changed host or domain setting takes effect at once. BuildHeader joins names and
 * values but does not check the address; MaySendTo has to be asked before the header goes out.
 */
#include "LoginCookies.h"

#include "ICookieSource.h"
#include "OnlineSettings.h"
#include "UrlParts.h"
#include "helpers/Utf8Text.h"

#include <atomic>
#include <vector>

namespace Sonvia::Net {
namespace {

std::atomic<ICookieSource*> gSource{nullptr};

// Lowers ASCII letters only, so the result does not depend on the locale.
std::string Lowered(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

void LoginCookies::SetSource(ICookieSource* source)
{
    gSource = source;
}

std::wstring LoginCookies::GetValue(const std::wstring& url, const std::wstring& name)
{
    // Read once, so the null test and the call use the same pointer even if SetSource runs in
    // between.
    ICookieSource* source = gSource;
    return source == nullptr ? std::wstring() : source->GetCookieValue(url, name);
}

std::wstring LoginCookies::ReverseLabels(const std::wstring& name)
{
    std::vector<std::wstring> labels;
    size_t start = 0;
    for (size_t dot; (dot = name.find(L'.', start)) != std::wstring::npos; start = dot + 1)
        labels.push_back(name.substr(start, dot - start));
    labels.push_back(name.substr(start));
    std::wstring reversed;
    for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
        if (label != labels.rbegin())
            reversed += L'.';
        reversed += *label;
    }
    return reversed;
}

std::wstring LoginCookies::UserNameCookie()
{
    return ReverseLabels(OnlineSettings::Get(OnlineSettings::ServiceHost)) + L".Login.username";
}

std::wstring LoginCookies::PasswordCookie()
{
    return ReverseLabels(OnlineSettings::Get(OnlineSettings::ServiceDomain)) + L".pw";
}

std::wstring LoginCookies::DownloadEmailCookie()
{
    return ReverseLabels(OnlineSettings::Get(OnlineSettings::ServiceDomain)) + L".download.email";
}

std::wstring LoginCookies::SslCookie()
{
    return ReverseLabels(OnlineSettings::Get(OnlineSettings::ServiceDomain)) + L".ssl";
}

bool LoginCookies::MaySendTo(const std::string& url)
{
    const UrlParts parts = UrlParts::Parse(url);
    if (!parts.valid)
        return false;
    // Tested before the scheme, so loopback addresses pass without https.
    if (parts.IsLoopback())
        return true;
    if (parts.scheme != "https")
        return false;
    const std::string host = Lowered(Helpers::ToUtf8(OnlineSettings::Get(OnlineSettings::ServiceHost)));
    const std::string domain = Lowered(Helpers::ToUtf8(OnlineSettings::Get(OnlineSettings::ServiceDomain)));
    if (!host.empty() && parts.host == host)
        return true;
    if (domain.empty())
        return false;
    // The dot in front of the domain keeps lookalikes out: "notsonvia.example" ends in
    // "tsonvia.example", not ".sonvia.example". The size test demands at least one character
    // before that dot and keeps the subtraction from wrapping.
    return parts.host == domain ||
           (parts.host.size() > domain.size() + 1 &&
            parts.host.compare(parts.host.size() - domain.size() - 1, std::string::npos, "." + domain) == 0);
}

std::string LoginCookies::CleanValue(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        // NUL is dropped as well.
        if (c != '\r' && c != '\n' && c != ';' && c != '\0')
            clean += c;
    }
    return clean;
}

std::string LoginCookies::BuildHeader(const std::wstring& url)
{
    const std::wstring userName = UserNameCookie();
    const std::wstring password = PasswordCookie();
    return CleanValue(Helpers::ToUtf8(userName)) + "=" + CleanValue(Helpers::ToUtf8(GetValue(url, userName))) + "; " +
           CleanValue(Helpers::ToUtf8(password)) + "=" + CleanValue(Helpers::ToUtf8(GetValue(url, password))) + ";";
}

}  // namespace Sonvia::Net
