#pragma once

#include "api/IService.h"
#include "api/ITask.h"

#include <string>

namespace Sonvia::Services {

// Runs what the user types into the tool bar's search box against a task's
// searchable face: normalises the blanks, skips a query that would repeat
// the last one where the scope searches while typing, and searches one scope
// or all of them. GUI thread only.
class SearchManager : public API::IService {
public:
    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Search Manager"; }

    // scope -1 searches every scope of the task. Nothing for a null task or
    // one that cannot be searched.
    void Search(API::ITask* task, int scope, const std::wstring& query);
    // Pieces between spaces (only the space character), empty ones dropped,
    // joined by one space.
    static std::wstring Normalize(const std::wstring& query);
    const std::wstring& GetLastQuery() const { return mLastQuery; }

    SONVIA_RESERVED_SLOTS

private:
    std::wstring mLastQuery;
};

}  // namespace Sonvia::Services
