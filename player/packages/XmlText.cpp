/*
 * Builds, searches, reads and writes TinyXML trees for callers that hold wide strings, turning
 * element names and texts into UTF-8 on the way in and back on the way out. The functions share no
 * state, and the elements they return belong to their tree.
 */
#include "XmlText.h"

#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "helpers/XmlDocumentReader.h"

#include <climits>
#include <cwctype>
#include <ostream>
#include <tinyxml.h>

namespace Sonvia {
namespace IO {
namespace XmlText {

TiXmlElement* AppendElement(TiXmlNode* parent, const std::wstring& name)
{
    TiXmlElement element(Helpers::ToUtf8(name).c_str());
    // InsertEndChild stores a copy, so the copy's pointer is returned; the local element dies
    // here.
    return parent->InsertEndChild(element)->ToElement();
}

TiXmlElement* AppendTextElement(TiXmlNode* parent, const std::wstring& name, const std::wstring& text)
{
    TiXmlElement* element = AppendElement(parent, name);
    if (!text.empty()) {
        TiXmlText content(Helpers::ToUtf8(text).c_str());
        element->InsertEndChild(content);
    }
    return element;
}

TiXmlElement* FirstChildElement(TiXmlNode* parent, const std::wstring& name)
{
    // A null parent gives null, so lookups can be chained without a check between them.
    return parent != nullptr ? parent->FirstChildElement(Helpers::ToUtf8(name).c_str()) : nullptr;
}

bool GetText(const TiXmlElement* element, std::wstring& text)
{
    const char* content = element->GetText();
    // Without leading text, `text` keeps its old value.
    if (content == nullptr)
        return false;
    text = Helpers::FromUtf8(content);
    return true;
}

std::wstring Name(const TiXmlElement* element)
{
    return Helpers::FromUtf8(element->Value());
}

std::wstring Attribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    // A missing attribute and an empty one both come back as "".
    return value != nullptr ? Helpers::FromUtf8(value) : std::wstring();
}

bool ReadDocument(std::istream& in, TiXmlDocument& document)
{
    std::string reason;
    // A stream that has already failed never reaches the reader, so `reason` is then logged empty.
    if (in.fail() || !Helpers::XmlDocumentReader::Read(in, document, reason)) {
        Helpers::CoreLog::LogDebug(L"A package document was not read: " + Helpers::FromUtf8(reason));
        return false;
    }
    return true;
}

void WriteDocument(std::ostream& out, const TiXmlDocument& document)
{
    out << document;
}

int ParseInteger(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    // Once the value passes INT_MAX, further digits are skipped, so it cannot overflow:
    // "99999999999" stops at 9999999999 and is clamped to INT_MAX below, while "-2147483648" still
    // gives INT_MIN exactly.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if (value <= INT_MAX)
            value = value * 10 + (text[i] - L'0');
    value = negative ? -value : value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace XmlText
}  // namespace IO
}  // namespace Sonvia
