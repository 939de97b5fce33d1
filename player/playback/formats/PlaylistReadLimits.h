#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Sonvia::Services {

// How much of a playlist file a read takes. A caller that needs only part of
// a long list (the first entries a page may show, the first entry that plays)
// says so here, and every format keeps to it the same way (PlaylistReadQuota).
struct PlaylistReadLimits {
    static constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

    // Entries read at most; those after them are only counted.
    std::size_t maxEntries = Unlimited;
    // Set on any thread to end the read early; the readers look at it while
    // they read (every few kilobytes of lines, every few XML elements).
    const std::atomic<bool>* stop = nullptr;
    // Whether an entry is wanted, by the location the file writes for it and
    // an XSPF track's further ones (as written, xml:base applied). One that is
    // not is passed over and takes no place among maxEntries; the caller
    // tells why. Empty: every entry is.
    std::function<bool(const std::wstring& location, const std::vector<std::wstring>& others)> wanted;
};

// What a read left aside.
struct PlaylistReadOutcome {
    // The stop flag ended it: the entries are only those read until then, and
    // nothing is to be made of the list.
    bool stopped = false;
    // Entries after maxEntries, counted without being read: for XSPF the
    // tracks after them that name a location (by their markup: a "location"
    // element that starts with text).
    std::size_t notRead = 0;
    // Entries the limits' `wanted` passed over.
    std::size_t unwanted = 0;
    // Lines of an M3U or PLS file that gave no entry, as the log tells them
    // ("1 line was left out, longer than 999 bytes"); empty when none were.
    std::wstring leftOutLines;
};

}  // namespace Sonvia::Services
