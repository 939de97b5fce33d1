/*
 * Reads web search providers from an XML stream or file into plain text records. The file version
 * only opens the stream and hands it to ReadSearchProviders, and each failure along the way ends
 * in an empty list.
 */
#include "SearchProviderReader.h"

#include "helpers/Utf8Text.h"
#include "helpers/XmlDocumentReader.h"

#include <tinyxml.h>

#include <fstream>

namespace Sonvia::UI::Panels {
namespace {

std::wstring TextOf(const TiXmlElement* parent, const char* name)
{
    // Both the element and its text can be null: TinyXML's GetText gives null for an element
    // without leading text.
    const TiXmlElement* element = parent->FirstChildElement(name);
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? Helpers::FromUtf8(text) : std::wstring();
}

std::wstring TemplateOf(const TiXmlElement* parent)
{
    const TiXmlElement* url = parent->FirstChildElement("Url");
    const char* text = url != nullptr ? url->Attribute("template") : nullptr;
    return text != nullptr ? Helpers::FromUtf8(text) : std::wstring();
}

}  // namespace

std::vector<SearchProviderText> ReadSearchProviders(std::istream& in)
{
    std::vector<SearchProviderText> providers;
    TiXmlDocument document;
    std::string reason;
    Helpers::XmlDocumentReader::Limits limits;
    // 4u << 20 is 4194304 bytes, the size limit passed to the reader.
    limits.maxBytes = 4u << 20;
    if (!Helpers::XmlDocumentReader::Read(in, document, reason, limits))
        return providers;
    const TiXmlElement* root = document.FirstChildElement("OpenSearchDescriptions");
    if (root == nullptr)
        return providers;
    // The child's own tag name is not checked, and a child lacking all three texts still adds a
    // record with empty fields.
    for (const TiXmlElement* entry = root->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        providers.push_back({TextOf(entry, "ShortName"), TextOf(entry, "Description"), TemplateOf(entry)});
    }
    return providers;
}

std::vector<SearchProviderText> ReadSearchProviderFile(const std::string& pathUtf8)
{
    std::ifstream in(pathUtf8, std::ios::binary);
    if (!in)
        return {};
    return ReadSearchProviders(in);
}

}  // namespace Sonvia::UI::Panels
