#pragma once

#include "RSSChannel.h"
#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"

#include <memory>
#include <vector>

namespace Sonvia::IO {

// An RSS 2.0 document: <rss version="2.0"> with its channels in order,
// written in TinyXML's compact form (UTF-8, no declaration, one line). The
// browser writes the user's favourites with it. Written only.
class RSSSerializer : public API::ISerializable, public API::IXMLSerializable {
public:
    RSSSerializer();
    ~RSSSerializer() override;

    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    void ToXml(TiXmlNode* parent) override;
    void FromXml(TiXmlNode* node) override;

    // Takes the channel; it goes with the serializer.
    void AddChannel(RSSChannel* channel) { mChannels.emplace_back(channel); }
    size_t GetChannelCount() const { return mChannels.size(); }
    RSSChannel* GetChannel(size_t index) const { return mChannels.at(index).get(); }

    SONVIA_RESERVED_SLOTS

private:
    std::vector<std::unique_ptr<RSSChannel>> mChannels;
};

}  // namespace Sonvia::IO
