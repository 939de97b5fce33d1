#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Sonvia::UI::Controls {

// The scene as the movie's setter functions left it, for a movie that
// connects after the calls were made (a page that comes late or is loaded
// again): the newest call of each setter and the number of sounds. Calls()
// rebuilds the same scene on a fresh movie: the sounds first, so that the
// positions land on them, then every setter call in the order of its last
// change (a later call that undoes part of an earlier one, such as a new
// movie clearing the error icons, keeps doing so).
//
// Not thread-safe: the scene visualizer changes it and the link reads it
// under the link's lock.
class SceneState {
public:
    // The call replaces the one kept under the same key. sound: the movie's
    // number (from 1) of the sound the call belongs to, which goes with that
    // sound; 0 for none.
    void Set(const std::string& key, const std::string& document, int sound = 0);
    // One sound more.
    void AddSound();
    // The last sound goes (none at 0), or every sound when `all`.
    void DeleteSound(bool all);

    // The invoke documents (UTF-8) that rebuild the scene; none before
    // anything was set.
    std::vector<std::string> Calls() const;

private:
    struct Entry {
        std::string document;
        int sound = 0;
        std::uint64_t order = 0;
    };
    void DropSoundsFrom(int first);

    std::map<std::string, Entry> mEntries;
    std::uint64_t mNextOrder = 0;
    int mSounds = 0;
    bool mSoundsChanged = false;
};

}  // namespace Sonvia::UI::Controls
