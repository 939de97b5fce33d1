#pragma once

// What every playlist reader keeps to, checked on any input: a read limited
// to its first entries gives what the whole read gives first (and, for line
// lists, counts the rest exactly), and a read whose stop flag is set before
// it starts reads nothing and says it was stopped.
#include "api/IPlaylistSerializer.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Sonvia::Fuzzing {

template <class Serializer>
void CheckLimitedRead(const std::string& bytes, const std::vector<API::MetaMap>& whole, bool countsExactly)
{
    using Entries = std::map<API::Metadata_Type, std::wstring>;
    Services::PlaylistReadLimits limits;
    limits.maxEntries = bytes.empty() ? 0 : static_cast<unsigned char>(bytes.back()) % 4;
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
