/*
 * Turns one key, a time and a file name, into an XML element and back. Serialize and Deserialize
 * wrap ToXml and FromXml in a document of their own, while MovieKeys calls those two directly on
 * its list.
 */
#include "MovieKey.h"

#include "XmlText.h"

#include <tinyxml.h>

namespace Sonvia {
namespace IO {

MovieKey::MovieKey() = default;

MovieKey::MovieKey(int keyTime, const std::wstring& keyFileName) : time(keyTime), fileName(keyFileName) {}

MovieKey::MovieKey(const MovieKey& other) : time(other.time), fileName(other.fileName) {}

MovieKey& MovieKey::operator=(const MovieKey& other)
{
    time = other.time;
    fileName = other.fileName;
    return *this;
}

MovieKey::~MovieKey() = default;

void MovieKey::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    XmlText::WriteDocument(out, document);
}

void MovieKey::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    // Text that cannot be read, or has no such element, leaves the key as it was.
    if (!XmlText::ReadDocument(in, document))
        return;
    // ToXml takes the parent but FromXml takes the element itself, so the lookup is done here.
    if (TiXmlElement* element = XmlText::FirstChildElement(&document, L"MovieKey"))
        FromXml(element);
}

void MovieKey::ToXml(TiXmlNode* parent)
{
    TiXmlElement* key = XmlText::AppendElement(parent, L"MovieKey");
    XmlText::AppendTextElement(key, L"FileName", fileName);
    XmlText::AppendTextElement(key, L"Time", std::to_wstring(time));
}

void MovieKey::FromXml(TiXmlNode* element)
{
    if (element == nullptr)
        return;
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        std::wstring text;
        // A child without text leaves its field unchanged; of two children with the same name, the
        // later one wins.
        if (!XmlText::GetText(child, text))
            continue;
        const std::wstring name = XmlText::Name(child);
        if (name == L"Time")
            time = XmlText::ParseInteger(text);
        else if (name == L"FileName")
            fileName = text;
    }
}

}  // namespace IO
}  // namespace Sonvia
