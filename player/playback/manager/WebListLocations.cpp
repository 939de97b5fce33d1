/*
 * Filters the records in place: one pass drops and notes local entries, one warning tells them
 * together, and a second pass strips local Echoverse pairings from what is left.
 */
#include "manager/WebListLocations.h"

#include "formats/LeftOutEntries.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "services/LogManager.h"

#include <algorithm>

namespace Sonvia::Services {

void KeepWebLocations(std::vector<API::MetaMap>& records, const std::wstring& list)
{
    LeftOutEntries leftOut;
    const auto local = [&leftOut](const API::MetaMap& record) {
        const auto location = record.find(API::LOCATION);
        // A missing or empty location names no local file, so that record stays; "/home/me/a.mp3"
        // would go.
        if (location == record.end() || location->second.empty() || IsWebLocation(location->second))
            return false;
        leftOut.Add(Helpers::LogQuoted(location->second) + L" is not a web location");
        return true;
    };
    // remove_if tests each record exactly once, so the predicate's side effect notes no entry
    // twice.
    records.erase(std::remove_if(records.begin(), records.end(), local), records.end());
    if (leftOut.Count() > 0) {
        LogManager::GetInstance()->LogWarning(L"Queue Manager: the list " + Helpers::LogQuoted(list) + L": " +
                                              leftOut.Told(L"entry was left out", L"entries were left out") + L".");
    }
    for (API::MetaMap& record : records) {
        record.erase(API::SKIN_UUID);
        const auto skin = record.find(API::SKIN_LOCATION);
        if (skin != record.end() && !IsWebLocation(skin->second))
            record.erase(skin);
    }
}

}  // namespace Sonvia::Services
