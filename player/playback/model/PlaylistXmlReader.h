#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

class TiXmlDocument;

namespace Sonvia::Services {

// Reads the bytes of playlist XML (a playlist or one entry) into a document,
// or refuses them whole with a reason: not UTF-8, not well formed, too large,
// or nested deeper than any playlist is.
class PlaylistXmlReader {
public:
    static constexpr std::size_t MaxDocumentBytes = 64u << 20;
    static constexpr int MaxDepth = 64;

    static bool Read(std::istream& in, TiXmlDocument& document, std::string& reason);
};

}  // namespace Sonvia::Services
