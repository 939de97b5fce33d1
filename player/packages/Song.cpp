/*
 * Keeps a song as a map of texts and moves it to and from a "song" element. ToXml takes the parent
 * and appends the element, while FromXml expects the element itself, so Deserialize has to find it
 * first.
 */
#include "Song.h"

#include "ManifestNames.h"
#include "XmlText.h"

#include <tinyxml.h>

namespace Sonvia {
namespace IO {

Song::Song() = default;

Song::Song(const Song& other) : values(other.values) {}

Song& Song::operator=(const Song& other)
{
    values = other.values;
    return *this;
}

Song::~Song() = default;

void Song::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    XmlText::WriteDocument(out, document);
}

void Song::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    // Unreadable input leaves the values untouched.
    if (!XmlText::ReadDocument(in, document))
        return;
    if (TiXmlElement* element = XmlText::FirstChildElement(&document, ManifestNames::Song))
        FromXml(element);
}

void Song::ToXml(TiXmlNode* parent)
{
    TiXmlElement* song = XmlText::AppendElement(parent, ManifestNames::Song);
    for (const auto& [key, value] : values)
        XmlText::AppendTextElement(song, key, value);
}

void Song::FromXml(TiXmlNode* element)
{
    if (element == nullptr)
        return;
    for (TiXmlElement* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        std::wstring text;
        // Earlier values are not cleared, and of two children with one name the later wins.
        if (XmlText::GetText(child, text))
            values[XmlText::Name(child)] = text;
    }
}

}  // namespace IO
}  // namespace Sonvia
