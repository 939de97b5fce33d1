/*
 * Turns recorded usage events into the XML text that is posted, and formats the local time their
 * timestamps hold. Write builds a TinyXML tree, with the events and their data items in the order
 * given, and streams it into a string.
 */
#include "UsageEventDocument.h"

#include "helpers/Utf8Text.h"

#include <tinyxml.h>

#include <sstream>

namespace Sonvia::Services {

std::string UsageEventDocument::Write(const std::wstring& playerId, const std::vector<UsageEvent>& events)
{
    TiXmlDocument document;
    auto* root = new TiXmlElement("sonvia-api-request");
    root->SetAttribute("method", "events");
    root->SetAttribute("playerid", Helpers::ToUtf8(playerId));
    // LinkEndChild hands ownership to the parent, so the document frees the whole tree and nothing
    // here is deleted.
    document.LinkEndChild(root);
    auto* list = new TiXmlElement("events");
    root->LinkEndChild(list);
    for (const UsageEvent& event : events) {
        auto* element = new TiXmlElement("event");
        element->SetAttribute("id", std::to_string(event.id));
        element->SetAttribute("timestamp", event.timestamp);
        if (!event.user.empty())
            element->SetAttribute("user", Helpers::ToUtf8(event.user));
        for (const UsageEventData& data : event.data) {
            auto* item = new TiXmlElement("data");
            item->SetAttribute("name", Helpers::ToUtf8(data.name));
            item->SetAttribute("type", Helpers::ToUtf8(data.type));
            item->SetAttribute("value", Helpers::ToUtf8(data.value));
            element->LinkEndChild(item);
        }
        list->LinkEndChild(element);
    }
    std::ostringstream text;
    text << document;
    return text.str();
}

std::string UsageEventDocument::FormatTimestamp(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    // A four-digit year gives 19 characters and the terminator, which fits well within the 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace Sonvia::Services
