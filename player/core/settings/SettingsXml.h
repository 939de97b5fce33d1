#pragma once

#include <string>
#include <utility>
#include <vector>

class TiXmlElement;

namespace Sonvia {

// The settings form of XML: a map element holding one "add" element per entry
// with the attributes "key" and "value" (UTF-8). Reading checks everything
// before anything is stored, so a bad document is refused whole.
class SettingsXml {
public:
    using Entry = std::pair<std::wstring, std::wstring>;

    // Document size and depth limits for settings files: a settings document is
    // three levels deep (collection, section, entry).
    static constexpr std::size_t MaxBytes = 8u << 20;
    static constexpr int MaxDepth = 16;

    // Appends an "add" element for the entry.
    static void WriteEntry(TiXmlElement& map, const std::wstring& key, const std::wstring& value);
    // An entry element, whatever its name: its "key" and "value" (missing ones
    // read as empty). Refused when it holds elements or a text is not UTF-8.
    // Read tolerantly (a file the program never writes), elements inside it
    // are ignored, and it is refused when a text holds U+FFFD, the mark of
    // bytes that were not UTF-8.
    static bool ReadEntry(const TiXmlElement& element, Entry& entry, std::string& reason, bool tolerant = false);
    // Every child element of a map element as an entry, in document order.
    // Tolerantly, an entry that cannot be read is left out (true, with the
    // reasons in `reason`); otherwise it refuses the map (false).
    static bool ReadEntries(const TiXmlElement& map, std::vector<Entry>& entries, std::string& reason,
                            bool tolerant = false);
    // The element's name, refused when it is not UTF-8.
    static bool ReadName(const TiXmlElement& element, std::wstring& name, std::string& reason);
    static bool HasChildElement(const TiXmlElement& element);
};

}  // namespace Sonvia
