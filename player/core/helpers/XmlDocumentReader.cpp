#include "helpers/XmlDocumentReader.h"

#include "helpers/Utf8Text.h"
#include "helpers/XmlMarkupScanner.h"

#include <istream>
#include <tinyxml.h>

namespace Sonvia::Helpers {

bool XmlDocumentReader::Parse(std::string_view bytes, TiXmlDocument& document, std::string& reason,
                              const Limits& limits)
{
    if (bytes.size() > limits.maxBytes) {
        reason = "larger than " + std::to_string(limits.maxBytes) + " bytes";
        return false;
    }
    if (bytes.find('\0') != std::string_view::npos) {
        reason = "a NUL byte";
        return false;
    }
    std::string repaired;
    if (!IsValidUtf8(bytes)) {
        if (!limits.replaceInvalidUtf8) {
            reason = "not UTF-8";
            return false;
        }
        repaired = ToUtf8(FromUtf8(bytes));
        bytes = repaired;
        if (bytes.size() > limits.maxBytes) {
            reason = "larger than " + std::to_string(limits.maxBytes) + " bytes";
            return false;
        }
    }
    // A byte-order mark is the only thing allowed before the markup.
    std::string_view markup = bytes;
    if (markup.substr(0, 3) == "\xEF\xBB\xBF")
        markup.remove_prefix(3);
    if (!XmlMarkupScanner::Check(markup, limits.maxDepth, reason))
        return false;

    document.Clear();
    document.ClearError();
    const std::string text(bytes);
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

bool XmlDocumentReader::Read(std::istream& in, TiXmlDocument& document, std::string& reason, const Limits& limits)
{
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
    return Parse(bytes, document, reason, limits);
}

}  // namespace Sonvia::Helpers
