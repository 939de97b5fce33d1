#pragma once

#include <string>
#include <string_view>

namespace Sonvia::Helpers {

// A pass over raw XML bytes before TinyXML sees them. TinyXML accepts several
// root elements, stray end tags and unknown entities, and its parser recurses
// once per nesting level; this pass refuses all of that, so that a hostile
// document can neither be half-read nor exhaust the stack.
class XmlMarkupScanner {
public:
    // True when the markup is balanced with one root element, nested at most
    // maxDepth levels, with known entities only and no text outside the root.
    // Otherwise false with a short reason.
    static bool Check(std::string_view bytes, int maxDepth, std::string& reason);
};

}  // namespace Sonvia::Helpers
