#pragma once
// What the web pages' window tests share beyond the library views' world:
// the home task that records where it is sent, and appSettings values set for
// one test.
#include "RecordingBrowserTask.h"

#include <iosfwd>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace Sonvia::Testing {

// The home task (id 0): remembers every address it was asked to show.
// One for the shared world (ViewsWorld), registered with its task manager
// at first use (the task manager cannot take a task back).
class RecordingHomeTask : public RecordingBrowserTask {
public:
    static RecordingHomeTask& Get();
};

// Sets "appSettings" values, and puts the old ones back at the end.
class AppSettings {
public:
    AppSettings(std::initializer_list<std::pair<const wchar_t*, std::wstring>> values);
    ~AppSettings();
    void Set(const wchar_t* key, const std::wstring& value);

private:
    std::map<std::wstring, std::wstring> mOld;
};

// The songs and stored playlists of the shared library: a test that takes
// one at its start and compares at its end shows that it left no rows behind
// for a later test to find under this one's names.
struct LibraryRows {
    static LibraryRows Now();
    bool operator==(const LibraryRows& other) const { return songs == other.songs && playlists == other.playlists; }

    int songs = -1;
    std::vector<std::pair<std::wstring, int>> playlists;
};
std::ostream& operator<<(std::ostream& out, const LibraryRows& rows);

// The songs the library holds, read through a connection of its own.
int LibrarySongCount();

}  // namespace Sonvia::Testing
