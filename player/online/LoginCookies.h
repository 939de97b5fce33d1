#pragma once

#include <string>

namespace Sonvia::Net {

class ICookieSource;

// The online service's login cookies: their names (the service's host or
// domain name with its labels reversed, then a suffix), where they come from
// (the installed cookie source) and where they may go: only to the service's
// own hosts over https, or to the loopback address. Their values are never
// logged.
class LoginCookies {
public:
    // Program-wide; null (the start) means nobody is logged in. The source must
    // outlive its installation.
    static void SetSource(ICookieSource* source);
    // The named cookie's value for the URL, "" without a source.
    static std::wstring GetValue(const std::wstring& url, const std::wstring& name);

    // "www.example.test" gives "test.example.www".
    static std::wstring ReverseLabels(const std::wstring& name);
    // <service host reversed>.Login.username
    static std::wstring UserNameCookie();
    // <service domain reversed>.pw, .download.email and .ssl
    static std::wstring PasswordCookie();
    static std::wstring DownloadEmailCookie();
    static std::wstring SslCookie();

    // True when login cookies may be sent to the URL: https to the service
    // host, the service domain or a host inside it; or any scheme to a
    // loopback address.
    static bool MaySendTo(const std::string& url);
    // The text without CR, LF and ';', so it cannot end its cookie or header.
    static std::string CleanValue(const std::string& text);
    // The Cookie header of a form post: "<user>=<value>; <password>=<value>;",
    // both pairs also when empty. Built fresh for each post; the caller wipes it.
    static std::string BuildHeader(const std::wstring& url);
};

}  // namespace Sonvia::Net
