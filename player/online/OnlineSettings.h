#pragma once

#include <functional>
#include <string>

namespace Sonvia::Net {

// The "appSettings" values the online services read, from wherever the
// program keeps them. Until a lookup is installed (and for keys it leaves
// empty) the built-in defaults below hold. Safe on any thread.
class OnlineSettings {
public:
    using Lookup = std::function<std::wstring(const std::wstring& key)>;

    // Seconds; digits only, anything else reads as 0 (no limit).
    static const wchar_t* const TotalTimeout;       // default "60"
    static const wchar_t* const ConnectionTimeout;  // default "20"
    // Addresses on the online service.
    static const wchar_t* const HomeUrl;
    static const wchar_t* const EventUrl;
    static const wchar_t* const UploadUrl;
    static const wchar_t* const PlaylistUploadUrl;
    // Milliseconds between usage-event posts; no default.
    static const wchar_t* const EventInterval;
    // The service's host and domain names: the login cookies are named after
    // them and are sent only there (and to the loopback address).
    static const wchar_t* const ServiceHost;    // default "www.sonvia.example"
    static const wchar_t* const ServiceDomain;  // default "sonvia.example"

    // Installed once at start-up by whoever holds the settings; null removes it.
    static void SetLookup(Lookup lookup);
    // The setting's value; its built-in default when the lookup gives "".
    static std::wstring Get(const std::wstring& key);
    // The leading decimal digits of the text as a number (0 without digits,
    // capped at INT_MAX).
    static int LeadingNumber(const std::wstring& text);
};

}  // namespace Sonvia::Net
