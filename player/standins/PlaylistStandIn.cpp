/*
 * Keeps its own deep copy of the element it reads, so the source document may go away; writing
 * inserts another copy.
 */
#include "PlaylistStandIn.h"

#include <atomic>
#include <tinyxml.h>

namespace Sonvia {
namespace Standins {

namespace {
std::atomic<int> destroyed{0};
}

Playlist::Playlist() = default;

Playlist::~Playlist()
{
    ++destroyed;
}

int Playlist::Destroyed()
{
    return destroyed.load();
}

void Playlist::ToXml(TiXmlNode* parent)
{
    if (element_)
        parent->InsertEndChild(*element_);
}

void Playlist::FromXml(TiXmlNode* element)
{
    const TiXmlElement* read = element != nullptr ? element->ToElement() : nullptr;
    // A null or non-element node does not get here, and the earlier element stays.
    if (read != nullptr)
        element_.reset(static_cast<TiXmlElement*>(read->Clone()));
}

}  // namespace Standins
}  // namespace Sonvia
