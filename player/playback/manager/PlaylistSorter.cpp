#include "manager/PlaylistSorter.h"

#include "helpers/LowerText.h"
#include "helpers/RemoteTest.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"

#include <algorithm>
#include <cwchar>
#include <numeric>
#include <string>

namespace Sonvia::Services {
namespace {

namespace Column = PlaylistViewColumn;

// One key's value of every entry, by the entry's position before the sort.
struct KeyValues {
    bool numeric = false;
    std::vector<long> numbers;
    std::vector<std::wstring> texts;
};

// A track number as the song view shows it: leading blanks and a sign, then
// digits up to the first other character; no digits give 0.
long LeadingNumber(const std::wstring& text)
{
    return std::wcstol(text.c_str(), nullptr, 10);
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
                number = LeadingNumber(entry.GetMeta(key));
            else if (key == PlaylistSorter::HasSkinKey)
                number = entry.HasSkin() ? 0 : 1;
            else
                number = IsRemote(entry.GetMeta(Column::SONG_LOCATION)) ? 0 : 1;
            values.numbers.push_back(number);
        }
        break;
    default:
        // The Echoverse columns answer from the entry's own pairing (GetMeta).
        values.texts.reserve(count);
        for (PlaylistItem& entry : entries)
            values.texts.push_back(LowerText(entry.GetMeta(key)));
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
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});

    bool first = true;
    for (int key : keys) {
        const KeyValues values = ValuesOf(entries, key);
        const auto before = [&values, ascending](size_t a, size_t b) {
            if (!ascending)
                std::swap(a, b);
            return values.numeric ? values.numbers[a] < values.numbers[b] : values.texts[a] < values.texts[b];
        };
        if (first)
            std::sort(order.begin(), order.end(), before);
        else
            std::stable_sort(order.begin(), order.end(), before);
        first = false;
    }

    std::vector<PlaylistItem> sorted;
    sorted.reserve(entries.size());
    for (size_t position : order)
        sorted.push_back(std::move(entries[position]));
    entries.swap(sorted);
}

}  // namespace Sonvia::Services
