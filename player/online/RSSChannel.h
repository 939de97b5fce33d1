#pragma once

#include "RSSItem.h"

#include <memory>
#include <vector>

namespace Sonvia::IO {

// One channel: its title, link and description, then its items in order.
class RSSChannel : public RSSItem {
public:
    RSSChannel(const std::wstring& title, const std::wstring& link, const std::wstring& description);
    ~RSSChannel() override;

    void ToXml(TiXmlNode* parent) override;
    const char* GetTagName() override { return "channel"; }

    // Takes the item; it goes with the channel.
    void AddItem(RSSItem* item) { mItems.emplace_back(item); }
    size_t GetItemCount() const { return mItems.size(); }
    RSSItem* GetItem(size_t index) const { return mItems.at(index).get(); }

private:
    std::vector<std::unique_ptr<RSSItem>> mItems;
};

}  // namespace Sonvia::IO
