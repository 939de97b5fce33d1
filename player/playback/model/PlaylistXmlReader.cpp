/*
 * Runs the general XML reader with the playlist's own limits: 64 MiB (67,108,864 bytes) of input
 * and 64 levels of nesting.
 */
#include "model/PlaylistXmlReader.h"

#include "helpers/XmlDocumentReader.h"

namespace Sonvia::Services {

bool PlaylistXmlReader::Read(std::istream& in, TiXmlDocument& document, std::string& reason)
{
    Helpers::XmlDocumentReader::Limits limits;
    limits.maxBytes = MaxDocumentBytes;
    limits.maxDepth = MaxDepth;
    return Helpers::XmlDocumentReader::Read(in, document, reason, limits);
}

}  // namespace Sonvia::Services
