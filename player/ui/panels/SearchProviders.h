#pragma once

#include "SearchProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace Sonvia::UI::Panels {

// The one list of web search providers that every browser task shares: read
// from the OpenSearch description list "search.xml", which the online
// service publishes at "SearchXmlUrl". It starts empty and is filled the
// first time a browser task makes its view while it is still empty. GUI
// thread only.
class SearchProviders {
public:
    using List = std::vector<std::unique_ptr<SearchProvider>>;

    static List& Get();
    static bool IsEmpty() { return Get().empty(); }

    // Appends the providers of the document at the path (each with its
    // site's icon); a document that cannot be read adds none.
    static void Load(const std::wstring& path);
    // Online: downloads "SearchXmlUrl" into "search.xml" of the temporary
    // folder (short time-outs: the user waits) and reads it. Offline: reads
    // the copy a previous run left there, if any.
    static void Fetch();
    // Forgets every provider (tests).
    static void Clear();

    // Seconds the download may take in all and to connect.
    static constexpr long DownloadSeconds = 5;
    static constexpr long ConnectSeconds = 2;
};

}  // namespace Sonvia::UI::Panels
