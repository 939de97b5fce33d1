/*
 * Keeps the newest document for each key with a rising sequence number and replays them in that
 * order. AddSound and DeleteSound keep the sound count, and a deletion also drops the entries
 * bound to the sounds removed.
 */
#include "SceneState.h"

#include "InvokeDocument.h"

#include <algorithm>

namespace Sonvia::UI::Controls {

void SceneState::Set(const std::string& key, const std::string& document, int sound)
{
    Entry& entry = mEntries[key];
    entry.document = document;
    entry.sound = sound;
    // A repeated key moves to the end: setting A, B, A replays B, then A.
    entry.order = mNextOrder++;
}

void SceneState::AddSound()
{
    ++mSounds;
    mSoundsChanged = true;
}

void SceneState::DeleteSound(bool all)
{
    mSoundsChanged = true;
    if (all) {
        mSounds = 0;
        // Entries with sound 0 belong to no sound and stay.
        DropSoundsFrom(1);
    } else if (mSounds > 0) {
        // Runs before the count drops: with 3 sounds it erases entries from 3 up, not those of 2.
        DropSoundsFrom(mSounds);
        --mSounds;
    }
}

void SceneState::DropSoundsFrom(int first)
{
    for (auto at = mEntries.begin(); at != mEntries.end();) {
        if (at->second.sound >= first)
            at = mEntries.erase(at);
        else
            ++at;
    }
}

std::vector<std::string> SceneState::Calls() const
{
    std::vector<std::string> calls;
    // Stays set at 0 sounds, so a fresh movie is still told to delete its own.
    if (mSoundsChanged) {
        // The movie may hold sounds already (a page that connects again).
        const InvokeArgument all(1);
        calls.push_back(InvokeDocument::BuildUtf8(L"deleteSound", "i", &all, 1));
        const std::string add = InvokeDocument::BuildUtf8(L"addSound", "", nullptr, 0);
        calls.insert(calls.end(), static_cast<size_t>(mSounds), add);
    }
    std::vector<const Entry*> entries;
    entries.reserve(mEntries.size());
    for (const auto& [key, entry] : mEntries)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    for (const Entry* entry : entries)
        calls.push_back(entry->document);
    return calls;
}

}  // namespace Sonvia::UI::Controls
