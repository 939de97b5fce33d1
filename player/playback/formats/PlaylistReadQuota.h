#pragma once

#include "formats/PlaylistReadLimits.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Services {

// One read's keeping to its PlaylistReadLimits, which the readers of every
// format ask: whether to stop, whether an entry is taken, and what was left
// unread.
class PlaylistReadQuota {
public:
    explicit PlaylistReadQuota(PlaylistReadLimits limits) : mLimits(std::move(limits)) {}

    // True once the stop flag is set; the reader ends at once.
    bool Stopped();
    // Room for another entry: a reader converts no entry without it.
    bool HasRoom() const { return mTaken < mLimits.maxEntries; }
    // How many more entries may be taken.
    std::size_t Room() const { return mLimits.maxEntries - mTaken; }
    // Whether an entry that names these locations is taken (wanted, and
    // with room); a taken one counts towards the limit.
    bool Take(const std::wstring& location, const std::vector<std::wstring>& others = {});
    // Entries after the limit, counted only.
    void NotRead(std::size_t count = 1) { mOutcome.notRead += count; }

    const PlaylistReadOutcome& Outcome() const { return mOutcome; }

private:
    PlaylistReadLimits mLimits;
    std::size_t mTaken = 0;
    PlaylistReadOutcome mOutcome;
};

}  // namespace Sonvia::Services
