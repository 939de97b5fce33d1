#pragma once

#include <wx/image.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace Sonvia::UI::Panels {

// The 16 x 16 icons of web sites: the program's logo for the online
// service's pages, else the icon of the site's domain, fetched once into the
// icon cache (the temporary folder). A cached icon never expires. An empty
// file is no icon: a fetch that failed leaves one, so that a later start
// does not ask a server again that did not answer, until the file is a day
// old (a first start offline would otherwise never show the icon).
class SiteIcons {
public:
    // Where a site's icon comes from.
    struct Source {
        wxImage known;          // the answer when there is no cache file
        std::wstring address;   // fetched into the cache file unless it is there
        std::wstring cache;     // empty: `known` is the answer
    };

    // GUI thread. An empty icon address is filled in with the domain's
    // "/favicon.ico".
    static Source Plan(const std::wstring& pageUrl, std::wstring& iconUrl);
    // The cache holds the answer (an icon, or none): nothing is fetched.
    static bool IsCached(const Source& source);
    // Any thread: the cache file holds an icon, or none since less than
    // RetryAfter.
    static bool HoldsAnswer(const std::wstring& cache);
    // Any thread but the GUI thread: fetches the icon into the cache file,
    // never longer than MaxBytes. A stopped fetch leaves nothing; another
    // that fails leaves an empty file dated now.
    static void Fetch(const std::wstring& address, const std::wstring& cache, const std::atomic<bool>* stop);
    // GUI thread: the icon the cache file holds, empty when it holds none.
    static wxImage Read(const std::wstring& cache);

    // The longest icon file that is fetched; a longer one is no icon.
    static constexpr std::size_t MaxBytes = 1u << 20;
    // How long a failed fetch is remembered.
    static constexpr std::chrono::hours RetryAfter{24};
};

}  // namespace Sonvia::UI::Panels
