/*
 * Builds an rss element around the channels and prints it through a temporary TiXmlDocument. The
 * tree is made anew for each call, so the channels can be written repeatedly.
 */
#include "RSSSerializer.h"

#include "helpers/XmlDocumentReader.h"

#include <tinyxml.h>

#include <istream>
#include <ostream>

namespace Sonvia::IO {

RSSSerializer::RSSSerializer() = default;

RSSSerializer::~RSSSerializer() = default;

void RSSSerializer::ToXml(TiXmlNode* parent)
{
    if (parent == nullptr)
        return;
    auto* rss = new TiXmlElement("rss");
    rss->SetAttribute("version", "2.0");
    for (const auto& channel : mChannels)
        channel->ToXml(rss);
    // The parent owns the tree from here; in Serialize it goes with the local document.
    parent->LinkEndChild(rss);
}

void RSSSerializer::FromXml(TiXmlNode*) {}

void RSSSerializer::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    out << document;
}

void RSSSerializer::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    std::string reason;
    if (Helpers::XmlDocumentReader::Read(in, document, reason))
        FromXml(&document);
}

}  // namespace Sonvia::IO
