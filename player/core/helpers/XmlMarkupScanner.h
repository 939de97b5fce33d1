#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Sonvia::Helpers {

// A pass over raw XML bytes before TinyXML sees them. TinyXML accepts several
// root elements, stray end tags and unknown entities, and its parser recurses
// once per nesting level; this pass refuses all of that, so that a hostile
// document can neither be half-read nor exhaust the stack.
class XmlMarkupScanner {
public:
    // A tag as the pass meets it: its element's name, where it begins (its
    // '<') and ends (after its '>'), and the element's depth (0 for the root).
    struct Tag {
        enum class Kind { Start, End, Empty };
        Kind kind;
        std::string_view name;
        size_t begin;
        size_t end;
        int depth;
    };
    // Sees every start, end and empty-element tag in order; one that answers
    // false ends the pass (Check then answers false, the reason untouched).
    using Visitor = std::function<bool(const Tag& tag)>;

    // True when the markup is balanced with one root element, nested at most
    // maxDepth levels, with known entities only and no text outside the root.
    // Otherwise false with a short reason.
    static bool Check(std::string_view bytes, int maxDepth, std::string& reason, const Visitor& visit = {});
};

}  // namespace Sonvia::Helpers
