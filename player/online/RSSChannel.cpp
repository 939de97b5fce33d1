/*
 * Writes a channel element: the base class's three fields first, then the items, each appending
 * itself.
 */
#include "RSSChannel.h"

#include <tinyxml.h>

namespace Sonvia::IO {

RSSChannel::RSSChannel(const std::wstring& title, const std::wstring& link, const std::wstring& description)
    : RSSItem(title, link, description)
{
}

RSSChannel::~RSSChannel() = default;

void RSSChannel::ToXml(TiXmlNode* parent)
{
    // Checked before MakeElement, whose result would otherwise have no owner.
    if (parent == nullptr)
        return;
    TiXmlElement* element = MakeElement();
    for (const auto& item : mItems)
        item->ToXml(element);
    parent->LinkEndChild(element);
}

}  // namespace Sonvia::IO
