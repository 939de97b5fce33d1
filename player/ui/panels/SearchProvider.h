#pragma once

#include <wx/bitmap.h>

#include <string>

namespace Sonvia::UI::Panels {

// One web search provider: the browser tasks' search fields.
struct SearchProvider {
    std::wstring ShortName;
    std::wstring Description;
    // An address in which "{searchTerms}" stands for the query.
    std::wstring UrlTemplate;
    // The site's icon; empty when it has none.
    wxBitmap Icon;
};

}  // namespace Sonvia::UI::Panels
