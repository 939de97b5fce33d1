/*
 * Reads and writes the list of keys as one XML element, leaving each key's content to MovieKey.
 * Deserialize passes over unusable input silently, whereas ReadText says what is wrong with it;
 * both end in FromXml, which appends.
 */
#include "MovieKeys.h"

#include "XmlText.h"
#include "helpers/Utf8Text.h"
#include "helpers/XmlDocumentReader.h"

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

std::wstring MovieKeys::ReadText(const std::wstring& text)
{
    // Emptied first, so that every failure below returns with no keys and a success does not add
    // to old ones.
    keys.clear();
    std::string bytes;
    if (!Helpers::TryToUtf8(text, bytes))
        return L"is no text";
    TiXmlDocument document;
    std::string reason;
    if (!Helpers::XmlDocumentReader::Parse(bytes, document, reason))
        return L"is no XML document (" + Helpers::FromUtf8(reason) + L")";
    // FromXml would just return without this element, so its absence has to be found here to be
    // reported.
    if (XmlText::FirstChildElement(&document, L"MovieKeys") == nullptr)
        return L"is no time line (it holds no <MovieKeys>)";
    FromXml(&document);
    return std::wstring();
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
        // A child with neither a time nor a file name still adds a key, with time 0 and an empty
        // name.
        key.FromXml(child);
        keys.push_back(key);
    }
}

}  // namespace IO
}  // namespace Sonvia
