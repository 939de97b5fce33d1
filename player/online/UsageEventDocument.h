#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace Sonvia::Services {

// One data item of a usage event.
struct UsageEventData {
    std::wstring name;
    std::wstring type;  // "STRING" or "INTEGER"
    std::wstring value;

    static UsageEventData Text(const std::wstring& name, const std::wstring& value)
    {
        return {name, L"STRING", value};
    }
    static UsageEventData Integer(const std::wstring& name, int value)
    {
        return {name, L"INTEGER", std::to_wstring(value)};
    }
};

// One recorded usage event.
struct UsageEvent {
    int id = 0;
    std::string timestamp;  // local time, "YYYY-MM-DD hh:mm:ss"
    std::wstring user;      // the login user name, "" when nobody is logged in
    std::vector<UsageEventData> data;
};

// The usage-event document as it is posted: one line of XML (no declaration),
//   <sonvia-api-request method="events" playerid="..."><events>
//     <event id=".." timestamp=".." [user=".."]><data name=".." type=".." value=".."/>...</event>...
//   </events></sonvia-api-request>
class UsageEventDocument {
public:
    static std::string Write(const std::wstring& playerId, const std::vector<UsageEvent>& events);
    // "%Y-%m-%d %H:%M:%S" in local time.
    static std::string FormatTimestamp(std::time_t time);
};

}  // namespace Sonvia::Services
