/*
 * Builds the XML element of an item and prints it through a temporary TiXmlDocument. MakeElement
 * creates the tag with its three fields and ToXml links it to a parent, which owns it from then
 * on.
 */
#include "RSSItem.h"

#include "helpers/Utf8Text.h"
#include "helpers/XmlDocumentReader.h"

#include <tinyxml.h>

#include <istream>
#include <ostream>

namespace Sonvia::IO {
namespace {

void AddField(TiXmlElement& element, const char* name, const std::wstring& value)
{
    auto* field = new TiXmlElement(name);
    // The text node escapes markup characters when printed, so values are passed in raw.
    field->LinkEndChild(new TiXmlText(Helpers::ToUtf8(value)));
    element.LinkEndChild(field);
}

}  // namespace

RSSItem::RSSItem(const std::wstring& title, const std::wstring& link, const std::wstring& description)
    : title(title), link(link), description(description)
{
}

RSSItem::~RSSItem() = default;

TiXmlElement* RSSItem::MakeElement()
{
    // The virtual tag name lets a derived type reuse this code for its own element.
    auto* element = new TiXmlElement(GetTagName());
    AddField(*element, "title", title);
    AddField(*element, "link", link);
    AddField(*element, "description", description);
    return element;
}

void RSSItem::ToXml(TiXmlNode* parent)
{
    if (parent != nullptr)
        parent->LinkEndChild(MakeElement());
}

void RSSItem::FromXml(TiXmlNode*) {}

void RSSItem::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    // Virtual as well, so a derived type is written with its children.
    ToXml(&document);
    out << document;
}

void RSSItem::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    std::string reason;
    if (Helpers::XmlDocumentReader::Read(in, document, reason))
        FromXml(&document);
}

}  // namespace Sonvia::IO
