/*
 * Gives window tests helpers over the one running core: a recording home task, settings that are
 * undone on destruction, and a snapshot of the library's rows. Settings and playlists go through
 * the core's live objects, while the song count opens the database file by itself, read-only. The
 * core must therefore be up before a task, a setting or a snapshot is asked for.
 */
#include "WebPagesTesting.h"

#include "FileSystemPath.h"

#include "LibraryViewsTesting.h"

#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/PathManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/TaskManager.h"
#include "settings/PropertyCollection.h"
#include "settings/PropertyMap.h"

#include <sqlite3.h>

#include <ostream>

namespace Sonvia::Testing {
namespace {

PropertyMap* Section()
{
    return CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings");
}

}  // namespace

RecordingHomeTask& RecordingHomeTask::Get()
{
    static RecordingHomeTask* task = nullptr;
    if (task == nullptr) {
        task = new RecordingHomeTask();
        CoreImp::Get().GetTaskManager()->AddTask(task);
        // The task service goes with the shared world; a new world gets a new task.
        ViewsWorld::Get().AtEnd([] {
            delete task;
            task = nullptr;
        });
    }
    return *task;
}

AppSettings::AppSettings(std::initializer_list<std::pair<const wchar_t*, std::wstring>> values)
{
    for (const auto& [key, value] : values)
        Set(key, value);
}

AppSettings::~AppSettings()
{
    for (const auto& [key, value] : mOld)
        Section()->Set(key, value);
}

void AppSettings::Set(const wchar_t* key, const std::wstring& value)
{
    // Only the first Set of a key saves the old value. A second Set of the same key would
    // otherwise save the test's own value, and the destructor would restore that.
    if (mOld.find(key) == mOld.end())
        mOld[key] = Section()->Get(key);
    Section()->Set(key, value);
}

LibraryRows LibraryRows::Now()
{
    LibraryRows rows;
    rows.songs = LibrarySongCount();
    ViewsWorld::Get().Playlists().GetPlaylists(rows.playlists);
    return rows;
}

std::ostream& operator<<(std::ostream& out, const LibraryRows& rows)
{
    out << rows.songs << " songs, playlists";
    for (const auto& [name, id] : rows.playlists)
        out << " " << id << " \"" << Helpers::ToUtf8(name) << "\"";
    return out;
}

int LibrarySongCount()
{
    sqlite3* db = nullptr;
    const std::wstring path = CoreImp::Get().GetPathManager()->GetMediaDatabaseFile();
    // Stays -1 when opening, preparing or stepping fails, so a failed read differs from an empty
    // library, which gives 0.
    int count = -1;
    if (sqlite3_open_v2(sonvia::PathBytes(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 60000);
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM SONG", -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW)
            count = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return count;
}

}  // namespace Sonvia::Testing
