#include "manager/PlaylistSortJob.h"

#include "CSQLiteDataTable.h"
#include "helpers/LowerText.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistSorter.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace Sonvia::Services {
namespace {

namespace Column = PlaylistViewColumn;

// One key's value of every entry, by the entry's position before the sort:
// a number, or the lower-cased text in UTF-8 (compared byte by byte, which is
// character order).
struct KeyValues {
    bool numeric = false;
    std::vector<long> numbers;
    std::vector<std::string> texts;

    // -1, 0 or 1 as a's value is below, equal to or above b's.
    int Compare(size_t a, size_t b) const
    {
        if (numeric)
            return numbers[a] < numbers[b] ? -1 : (numbers[b] < numbers[a] ? 1 : 0);
        return texts[a].compare(texts[b]);
    }
};

bool IsEntryKey(int key)
{
    return key == Column::PLAY_INDEX || key == PlaylistSorter::HasSkinKey || key == Column::SKIN_NAME ||
           key == Column::SKIN_LOCATION || key == Column::SKIN_ID;
}

}  // namespace

struct PlaylistSortJob::Snapshot {
    std::shared_ptr<const CSQLiteDataTable> rows;
    // Per entry, in the playlist's order: its row in the table and its id.
    std::vector<int> tableRows;
    std::vector<int> entryIds;
    // The values of the keys read from the entries themselves, by key.
    std::vector<std::pair<int, KeyValues>> entryValues;

    const char* Text(size_t position, int column) const
    {
        return rows != nullptr ? rows->TextAt(tableRows[position], column) : "";
    }

    KeyValues ValuesOf(int key) const
    {
        for (const auto& [entryKey, values] : entryValues) {
            if (entryKey == key)
                return values;
        }
        KeyValues values;
        const size_t count = tableRows.size();
        if (key == Column::SONG_TRACK_NUMBER || key == PlaylistSorter::IsStreamKey) {
            values.numeric = true;
            values.numbers.reserve(count);
            for (size_t position = 0; position < count; ++position) {
                const char* text = Text(position, key == Column::SONG_TRACK_NUMBER ? key : Column::SONG_LOCATION);
                // A track number as the song view shows it: leading blanks and a
                // sign, then digits up to the first other character.
                values.numbers.push_back(key == Column::SONG_TRACK_NUMBER ? std::strtol(text, nullptr, 10)
                                                                          : (IsWebLocation(Helpers::FromUtf8(text)) ? 0 : 1));
            }
            return values;
        }
        values.texts.resize(count);
        for (size_t position = 0; position < count; ++position)
            LowerUtf8(Text(position, key), values.texts[position]);
        return values;
    }
};

PlaylistSortJob::PlaylistSortJob(Playlist& playlist, const std::vector<int>& keys, bool ascending)
    : mKeys(keys), mAscending(ascending), mSnapshot(std::make_unique<Snapshot>())
{
    Snapshot& snapshot = *mSnapshot;
    std::vector<PlaylistItem>& entries = playlist.GetEntries();
    snapshot.rows = playlist.ShareRows();
    snapshot.tableRows.reserve(entries.size());
    snapshot.entryIds.reserve(entries.size());
    for (PlaylistItem& entry : entries) {
        // An entry reads the playlist's current table; one without rows reads nothing.
        snapshot.tableRows.push_back(entry.GetTable() == snapshot.rows.get() ? entry.GetRow() : -1);
        snapshot.entryIds.push_back(entry.GetEntryId());
    }
    for (int key : keys) {
        if (!IsEntryKey(key))
            continue;
        KeyValues values;
        if (key == Column::PLAY_INDEX || key == PlaylistSorter::HasSkinKey) {
            values.numeric = true;
            values.numbers.reserve(entries.size());
            for (PlaylistItem& entry : entries)
                values.numbers.push_back(key == Column::PLAY_INDEX ? entry.GetPlayIndex() : (entry.HasSkin() ? 0 : 1));
        } else {
            // The entry's own pairing.
            values.texts.reserve(entries.size());
            for (PlaylistItem& entry : entries)
                values.texts.push_back(Helpers::ToUtf8(LowerText(entry.GetMeta(key))));
        }
        snapshot.entryValues.emplace_back(key, std::move(values));
    }
}

PlaylistSortJob::~PlaylistSortJob() = default;

void PlaylistSortJob::Run()
{
    // A run that fails part way leaves no order for Apply to take.
    try {
        const Snapshot& snapshot = *mSnapshot;
        // Made and its pages touched here, not on the GUI thread.
        mSorted.resize(snapshot.tableRows.size());
        mOrder.resize(snapshot.tableRows.size());
        std::iota(mOrder.begin(), mOrder.end(), size_t{0});
        if (mOrder.size() < 2 || mKeys.empty())
            return;
        // The keys' values, the primary (last) key first.
        std::vector<KeyValues> values;
        values.reserve(mKeys.size());
        for (auto key = mKeys.rbegin(); key != mKeys.rend(); ++key)
            values.push_back(snapshot.ValuesOf(*key));

        // One pass ordered by the last key, ties by the one before it, and so on:
        // what applying the first key unstably and each later one stably gives.
        // Entries equal in every key come in no defined order.
        const bool ascending = mAscending;
        std::sort(mOrder.begin(), mOrder.end(), [&values, ascending](size_t a, size_t b) {
            for (const KeyValues& key : values) {
                const int compared = key.Compare(a, b);
                if (compared != 0)
                    return ascending ? compared < 0 : compared > 0;
            }
            return false;
        });
    } catch (...) {
        mOrder.clear();
        throw;
    }
}

bool PlaylistSortJob::Apply(Playlist& playlist)
{
    std::vector<PlaylistItem>& entries = playlist.GetEntries();
    const std::vector<int>& ids = mSnapshot->entryIds;
    const size_t count = ids.size();
    if (entries.size() != count || mOrder.size() != count || mSorted.size() != count)
        return false;
    // Each entry is checked as it is moved: the order visits every old
    // position once. The entries are read all over memory, so those a few
    // steps ahead are asked for early.
    constexpr size_t Ahead = 6;
    int current = -1;
    for (size_t position = 0; position < count; ++position) {
        if (position + Ahead < count) {
            const size_t next = mOrder[position + Ahead];
            const char* bytes = reinterpret_cast<const char*>(&entries[next]);
            for (size_t offset = 0; offset < sizeof(PlaylistItem); offset += 64)
                __builtin_prefetch(bytes + offset);
            __builtin_prefetch(bytes + sizeof(PlaylistItem) - 1);
            __builtin_prefetch(&ids[next]);
        }
        const size_t from = mOrder[position];
        PlaylistItem& entry = entries[from];
        if (entry.GetEntryId() != ids[from]) {
            // Not the entries the order was found for: everything goes back.
            for (size_t back = 0; back < position; ++back)
                entries[mOrder[back]] = std::move(mSorted[back]);
            return false;
        }
        if (entry.IsCurrent())
            current = static_cast<int>(position);
        mSorted[position] = std::move(entry);
    }
    entries.swap(mSorted);
    mCurrentPosition = current;
    return true;
}

std::vector<PlaylistItem> PlaylistSortJob::TakeSpare()
{
    return std::move(mSorted);
}

}  // namespace Sonvia::Services
