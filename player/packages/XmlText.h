#pragma once

#include <iosfwd>
#include <string>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

namespace Sonvia {
namespace IO {

// The small XML steps shared by the package documents, with names and texts
// converted between wide strings and UTF-8 at the boundary.
namespace XmlText {

// A new element named `name`, appended to `parent`; returns it.
TiXmlElement* AppendElement(TiXmlNode* parent, const std::wstring& name);
// Same, with `text` as its content when the text is not empty.
TiXmlElement* AppendTextElement(TiXmlNode* parent, const std::wstring& name, const std::wstring& text);
// The first child element of `parent` named `name`, or null.
TiXmlElement* FirstChildElement(TiXmlNode* parent, const std::wstring& name);
// The element's text, when its first child is text.
bool GetText(const TiXmlElement* element, std::wstring& text);
std::wstring Name(const TiXmlElement* element);
std::wstring Attribute(const TiXmlElement* element, const char* name);

// Reads a whole document from the stream through the checked reader; false
// (the document then unusable) when the input is refused.
bool ReadDocument(std::istream& in, TiXmlDocument& document);
// Writes a document compactly: no declaration, no indentation, no line breaks.
void WriteDocument(std::ostream& out, const TiXmlDocument& document);

// A decimal integer as far as it reads: leading blanks and a sign allowed,
// the digits up to the first other character; 0 without digits.
int ParseInteger(const std::wstring& text);

}  // namespace XmlText
}  // namespace IO
}  // namespace Sonvia
