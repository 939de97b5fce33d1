#include "manager/PlaylistSorter.h"

#include "helpers/LowerText.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>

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

// A track number as the song view shows it: leading blanks and a sign, then
// digits up to the first other character; no digits give 0.
long LeadingNumber(const char* text)
{
    return std::strtol(text, nullptr, 10);
}

KeyValues ValuesOf(std::vector<PlaylistItem>& entries, int key)
{
    KeyValues values;
    const size_t count = entries.size();
    switch (key) {
    case Column::PLAY_INDEX:
    case Column::SONG_TRACK_NUMBER:
    case PlaylistSorter::HasSkinKey:
    case PlaylistSorter::IsStreamKey:
        values.numeric = true;
        values.numbers.reserve(count);
        for (PlaylistItem& entry : entries) {
            long number = 0;
            if (key == Column::PLAY_INDEX)
                number = entry.GetPlayIndex();
            else if (key == Column::SONG_TRACK_NUMBER)
                number = LeadingNumber(entry.GetRowText(key));
            else if (key == PlaylistSorter::HasSkinKey)
                number = entry.HasSkin() ? 0 : 1;
            else
                number = IsRemote(entry.GetMeta(Column::SONG_LOCATION)) ? 0 : 1;
            values.numbers.push_back(number);
        }
        break;
    case Column::SKIN_NAME:
    case Column::SKIN_LOCATION:
    case Column::SKIN_ID:
        // The entry's own pairing.
        values.texts.reserve(count);
        for (PlaylistItem& entry : entries)
            values.texts.push_back(Helpers::ToUtf8(LowerText(entry.GetMeta(key))));
        break;
    default:
        values.texts.resize(count);
        for (size_t position = 0; position < count; ++position)
            LowerUtf8(entries[position].GetRowText(key), values.texts[position]);
        break;
    }
    return values;
}

}  // namespace

void PlaylistSorter::Sort(Playlist& playlist, const std::vector<int>& keys, bool ascending)
{
    std::vector<PlaylistItem>& entries = playlist.GetEntries();
    if (entries.size() < 2 || keys.empty())
        return;

    // The keys' values, the primary (last) key first.
    std::vector<KeyValues> values;
    values.reserve(keys.size());
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        values.push_back(ValuesOf(entries, *key));

    // One pass ordered by the last key, ties by the one before it, and so on:
    // what applying the first key unstably and each later one stably gives.
    // Entries equal in every key come in no defined order.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&values, ascending](size_t a, size_t b) {
        for (const KeyValues& key : values) {
            const int compared = key.Compare(a, b);
            if (compared != 0)
                return ascending ? compared < 0 : compared > 0;
        }
        return false;
    });

    std::vector<PlaylistItem> sorted;
    sorted.reserve(entries.size());
    for (size_t position : order)
        sorted.push_back(std::move(entries[position]));
    entries.swap(sorted);
}

}  // namespace Sonvia::Services
