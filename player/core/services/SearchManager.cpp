/*
 * Cleans up a typed query, remembers it, and passes it as UTF-8 to one search field of a task or
 * to all of them.
 */
#include "services/SearchManager.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::Services {

std::wstring SearchManager::Normalize(const std::wstring& query)
{
    std::wstring normal;
    size_t start = 0;
    while (start <= query.size()) {
        size_t space = query.find(L' ', start);
        if (space == std::wstring::npos)
            space = query.size();
        // Two spaces in a row make an empty piece, skipped here: "a  b" appends "a", passes over
        // the piece at 2, then appends "b" from 3.
        if (space > start) {
            if (!normal.empty())
                normal += L' ';
            normal.append(query, start, space - start);
        }
        start = space + 1;
    }
    return normal;
}

void SearchManager::Search(API::ITask* task, int scope, const std::wstring& query)
{
    API::ISearcheable* searcheable = task != nullptr ? task->GetSearcheable() : nullptr;
    if (searcheable == nullptr)
        return;
    const std::wstring normal = Normalize(query);
    if (searcheable->IsFieldActive(scope) && normal == mLastQuery)
        return;
    mLastQuery = normal;
    // Kept in a variable because the calls below receive a pointer into it.
    const std::string text = Helpers::ToUtf8(normal);
    if (scope == -1) {
        const int count = searcheable->GetFieldCount();
        for (int each = 0; each < count; ++each)
            searcheable->Search(each, text.c_str());
    } else {
        searcheable->Search(scope, text.c_str());
    }
}

}  // namespace Sonvia::Services
