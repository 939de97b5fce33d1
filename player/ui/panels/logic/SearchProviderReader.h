#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Sonvia::UI::Panels {

// One web search provider as the description document names it.
struct SearchProviderText {
    std::wstring shortName;
    std::wstring description;
    // An address in which "{searchTerms}" stands for the query.
    std::wstring urlTemplate;
};

// Reads a list of OpenSearch descriptions: under the root element
// "OpenSearchDescriptions", every child element is one provider, in
// document order, with the texts of its "ShortName" and "Description"
// elements and the "template" attribute of its "Url" element (a missing one
// reads as empty). A document that is not XML or lacks that root gives no
// providers; nothing is reported.
std::vector<SearchProviderText> ReadSearchProviders(std::istream& in);
std::vector<SearchProviderText> ReadSearchProviderFile(const std::string& pathUtf8);

}  // namespace Sonvia::UI::Panels
