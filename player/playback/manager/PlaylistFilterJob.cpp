#include "manager/PlaylistFilterJob.h"

#include "CSQLiteDataTable.h"
#include "helpers/LowerText.h"
#include "helpers/Utf8Text.h"
#include "helpers/WildcardPattern.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"

namespace Sonvia::Services {

namespace Column = PlaylistViewColumn;

PlaylistFilterJob::PlaylistFilterJob(Playlist& playlist, const std::wstring& filter)
    : mFilter(filter), mRows(playlist.ShareRows())
{
    std::vector<PlaylistItem>& entries = playlist.GetEntries();
    mTableRows.reserve(entries.size());
    mEntryIds.reserve(entries.size());
    for (PlaylistItem& entry : entries) {
        if (!mFilter.empty() && !entry.GetSkinName().empty())
            mSkinNames.emplace_back(mTableRows.size(), entry.GetSkinName());
        mTableRows.push_back(entry.GetTable() == mRows.get() ? entry.GetRow() : -1);
        mEntryIds.push_back(entry.GetEntryId());
    }
}

PlaylistFilterJob::~PlaylistFilterJob() = default;

void PlaylistFilterJob::Run()
{
    // A run that fails part way leaves no flags for Apply to take.
    try {
        const size_t count = mTableRows.size();
        if (mFilter.empty()) {
            mVisible.assign(count, 1);
            return;
        }
        mVisible.assign(count, 0);
        const WildcardPattern pattern(L"*" + LowerText(mFilter) + L"*");
        std::string lower;
        auto skinName = mSkinNames.begin();
        for (size_t position = 0; position < count; ++position) {
            bool visible = false;
            for (int column : {Column::SONG_NAME, Column::SONG_ARTIST, Column::SONG_ALBUM}) {
                const char* text = mRows != nullptr ? mRows->TextAt(mTableRows[position], column) : "";
                // Most titles are plain ASCII: matched as stored, without a copy in wide text.
                visible = LowerAscii(text, lower) ? pattern.MatchesAscii(lower)
                                                  : pattern.Matches(LowerText(Helpers::FromUtf8(text)));
                if (visible)
                    break;
            }
            // The entry's own Echoverse name.
            const bool paired = skinName != mSkinNames.end() && skinName->first == position;
            if (!visible)
                visible = pattern.Matches(paired ? LowerText(skinName->second) : std::wstring());
            if (paired)
                ++skinName;
            mVisible[position] = visible ? 1 : 0;
        }
    } catch (...) {
        mVisible.clear();
        throw;
    }
}

bool PlaylistFilterJob::Apply(Playlist& playlist)
{
    std::vector<PlaylistItem>& entries = playlist.GetEntries();
    if (entries.size() != mEntryIds.size() || mVisible.size() != mEntryIds.size())
        return false;
    // Checked and set in one pass over the entries; each entry's old flag is
    // kept in its place to be put back when a later one does not match.
    for (size_t position = 0; position < entries.size(); ++position) {
        PlaylistItem& entry = entries[position];
        if (entry.GetEntryId() != mEntryIds[position]) {
            for (size_t back = 0; back < position; ++back) {
                const bool old = mVisible[back] != 0;
                mVisible[back] = entries[back].IsVisible() ? 1 : 0;
                entries[back].SetVisible(old);
            }
            return false;
        }
        const bool visible = mVisible[position] != 0;
        mVisible[position] = entry.IsVisible() ? 1 : 0;
        entry.SetVisible(visible);
    }
    return true;
}

}  // namespace Sonvia::Services
