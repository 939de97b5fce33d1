#pragma once

#include "SearchProvider.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia::UI::Panels {

class ViewWorker;

// The one list of web search providers that every browser task shares: read
// from the OpenSearch description list "search.xml", which the online
// service publishes at "SearchXmlUrl". It starts empty and is filled the
// first time a browser task makes its view while it is still empty (and no
// fetch is under way). GUI thread only; the transfers run on the worker of
// the view that asked, and the window goes on meanwhile.
class SearchProviders {
public:
    using List = std::vector<std::unique_ptr<SearchProvider>>;

    static List& Get();
    static bool IsEmpty() { return Get().empty(); }

    // On the worker: online, downloads "SearchXmlUrl" into "search.xml" of the
    // temporary folder (short time-outs, at most MaxListBytes) and reads it;
    // offline, reads the copy a previous run left there, if any. The
    // providers are added on the GUI thread, then the icons of their sites
    // not cached yet are fetched; each time the task manager tells that the
    // tasks changed. Stopping the worker ends the fetch; a later call tries
    // again.
    static void Fetch(ViewWorker& worker);
    // A fetch has started and not ended.
    static bool IsFetching();
    // Forgets every provider, and what a fetch under way brings (tests).
    static void Clear();

    // Seconds the download may take in all and to connect.
    static constexpr long DownloadSeconds = 5;
    static constexpr long ConnectSeconds = 2;
    // Far beyond any list of search providers: a longer answer is something else.
    static constexpr std::size_t MaxListBytes = 1u << 20;
};

}  // namespace Sonvia::UI::Panels
