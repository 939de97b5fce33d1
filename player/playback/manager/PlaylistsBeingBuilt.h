#pragma once

#include <mutex>
#include <set>

namespace Sonvia::Services {

// The playlists add-on installs are building on threads of their own: their
// rows are in the library before they are whole, and the playlist list
// leaves them out until the install has ended (whole or undone). Any thread.
class PlaylistsBeingBuilt {
public:
    void Add(int id)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mIds.insert(id);
    }
    void Remove(int id)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mIds.erase(id);
    }
    bool Has(int id) const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mIds.count(id) != 0;
    }

private:
    mutable std::mutex mLock;
    std::set<int> mIds;
};

}  // namespace Sonvia::Services
