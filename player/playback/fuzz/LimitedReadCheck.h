#pragma once

// What every playlist reader keeps to, checked on any input: a read limited
// to its first entries (a few, or more than one part of an XSPF document's
// tracks) gives what the whole read gives first (and, for line lists, counts
// the rest exactly), and a read whose stop flag is set before it starts reads
// nothing and says it was stopped.
#include "api/IPlaylistSerializer.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Sonvia::Fuzzing {

// The limit a read of these bytes is checked with.
inline std::size_t LimitFor(const std::string& bytes)
{
    static const std::size_t limits[] = {0, 1, 2, 3, 63, 64, 65, 129};
    return bytes.empty() ? 0 : limits[static_cast<unsigned char>(bytes.back()) % 8];
}

template <class Serializer>
void CheckLimitedRead(const std::string& bytes, const std::vector<API::MetaMap>& whole, bool countsExactly)
{
    using Entries = std::map<API::Metadata_Type, std::wstring>;
    Services::PlaylistReadLimits limits;
    limits.maxEntries = LimitFor(bytes);
    Serializer limited;
    std::istringstream in(bytes);
    const Services::PlaylistReadOutcome outcome = limited.Read(in, limits);
    const std::vector<API::MetaMap>& first = limited.GetEntries();
    const std::size_t expected = whole.size() < limits.maxEntries ? whole.size() : limits.maxEntries;
    if (outcome.stopped || first.size() != expected)
        std::abort();
    for (std::size_t index = 0; index < first.size(); ++index) {
        if (static_cast<const Entries&>(first[index]) != static_cast<const Entries&>(whole[index]))
            std::abort();
    }
    if (countsExactly && outcome.notRead != whole.size() - expected)
        std::abort();

    std::atomic<bool> stop{true};
    Services::PlaylistReadLimits stopped;
    stopped.stop = &stop;
    Serializer none;
    std::istringstream again(bytes);
    if (!none.Read(again, stopped).stopped || !none.GetEntries().empty())
        std::abort();
}

}  // namespace Sonvia::Fuzzing
