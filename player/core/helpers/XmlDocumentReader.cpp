#include "helpers/XmlDocumentReader.h"

#include "helpers/XmlMarkupScanner.h"
#include "helpers/XmlTextEncoding.h"

#include <istream>
#include <tinyxml.h>

namespace Sonvia::Helpers {

bool XmlDocumentReader::Parse(std::string_view bytes, TiXmlDocument& document, std::string& reason,
                              const Limits& limits, Refusal* refusal)
{
    if (refusal != nullptr)
        *refusal = Refusal::Document;
    const auto tooLarge = [&] {
        reason = "larger than " + std::to_string(limits.maxBytes) + " bytes";
        return false;
    };
    if (bytes.size() > limits.maxBytes)
        return tooLarge();
    std::string text;
    switch (XmlTextEncoding::Decode(bytes, limits.replaceInvalidUtf8, text, reason)) {
    case XmlTextEncoding::Outcome::Read:
        break;
    case XmlTextEncoding::Outcome::NotRead:
        if (refusal != nullptr)
            *refusal = Refusal::Encoding;
        return false;
    case XmlTextEncoding::Outcome::BadBytes:
        return false;
    }
    // Text in an 8-bit code page grows as UTF-8.
    if (text.size() > limits.maxBytes)
        return tooLarge();
    if (text.find('\0') != std::string::npos) {
        reason = "a NUL byte";
        return false;
    }
    if (!XmlMarkupScanner::Check(text, limits.maxDepth, reason))
        return false;

    document.Clear();
    document.ClearError();
    // UTF-8 now, whatever the declaration says.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        reason = std::string(document.ErrorDesc()) + " at line " + std::to_string(document.ErrorRow()) + ", column " +
                 std::to_string(document.ErrorCol());
        return false;
    }
    if (document.RootElement() == nullptr) {
        reason = "no element";
        return false;
    }
    return true;
}

bool XmlDocumentReader::Read(std::istream& in, TiXmlDocument& document, std::string& reason, const Limits& limits,
                             Refusal* refusal)
{
    if (refusal != nullptr)
        *refusal = Refusal::Document;
    std::string bytes;
    char chunk[16384];
    while (in.good()) {
        in.read(chunk, sizeof chunk);
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
        if (bytes.size() > limits.maxBytes) {
            reason = "larger than " + std::to_string(limits.maxBytes) + " bytes";
            return false;
        }
    }
    if (in.bad()) {
        reason = "the stream could not be read";
        return false;
    }
    return Parse(bytes, document, reason, limits, refusal);
}

}  // namespace Sonvia::Helpers
