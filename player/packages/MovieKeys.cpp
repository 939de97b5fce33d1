#include "MovieKeys.h"

#include "XmlText.h"

#include <tinyxml.h>

namespace Sonvia {
namespace IO {

MovieKeys::MovieKeys() = default;

MovieKeys::MovieKeys(const MovieKeys& other) : keys(other.keys) {}

MovieKeys& MovieKeys::operator=(const MovieKeys& other)
{
    keys = other.keys;
    return *this;
}

MovieKeys::~MovieKeys() = default;

void MovieKeys::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    XmlText::WriteDocument(out, document);
}

void MovieKeys::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    if (XmlText::ReadDocument(in, document))
        FromXml(&document);
}

void MovieKeys::ToXml(TiXmlNode* parent)
{
    TiXmlElement* list = XmlText::AppendElement(parent, L"MovieKeys");
    for (MovieKey& key : keys)
        key.ToXml(list);
}

void MovieKeys::FromXml(TiXmlNode* parent)
{
    TiXmlElement* list = XmlText::FirstChildElement(parent, L"MovieKeys");
    if (list == nullptr)
        return;
    for (TiXmlElement* child = list->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        MovieKey key;
        key.FromXml(child);
        keys.push_back(key);
    }
}

}  // namespace IO
}  // namespace Sonvia
