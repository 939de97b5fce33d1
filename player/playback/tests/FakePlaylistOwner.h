/*
 * Plays the manager's part in tests on top of a library given by the test. Loading, renaming and
 * reloading reach that library, whereas the edits of songs and entries only add a line of text to
 * calls, for a test to compare. Playlists are cached by id.
 */
#pragma once

#include "Library.h"
#include "model/Playlist.h"
#include "model/PlaylistOwner.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PlaybackTest {

// The manager's side of a playlist, as far as a playlist asks for it: playlists
// loaded from the library on first use, and a record of the editing calls.
class FakePlaylistOwner : public Sonvia::Services::PlaylistOwner {
public:
    explicit FakePlaylistOwner(Sonvia::Services::Library* library) : mLibrary(library) {}

    // Loads the playlist, or reads it again keeping the object, as views hold on to it.
    Sonvia::Services::Playlist& Load(int id)
    {
        // The first use of an id makes an empty slot. Later loads keep the playlist object and
        // replace its rows, so a reference to the playlist stays good, but pointers to its entries
        // do not.
        auto& slot = mPlaylists[id];
        if (!slot)
            slot = std::make_unique<Sonvia::Services::Playlist>(this, id);
        slot->LoadRows(mLibrary->GetPlaylistEntryTable(id));
        return *slot;
    }

    Sonvia::API::ILibrary* GetLibrary() override { return mLibrary; }
    std::wstring GetPlaylistName(int id) override { return mLibrary->GetPlaylistName(id); }
    void RenamePlaylist(int id, const std::wstring& name) override
    {
        calls.push_back(L"RenamePlaylist " + std::to_wstring(id) + L" " + name);
        mLibrary->RenamePlaylist(id, name);
    }
    Sonvia::Services::Playlist* ReloadPlaylist(int id) override
    {
        calls.push_back(L"ReloadPlaylist " + std::to_wstring(id));
        return &Load(id);
    }
    Sonvia::Services::PlaylistItem* GetItemAt(int id, int index) override
    {
        auto found = mPlaylists.find(id);
        // A cached playlist is not read again, so walking it index by index keeps the entries, and
        // pointers to them, in place.
        Sonvia::Services::Playlist& playlist = found != mPlaylists.end() ? *found->second : Load(id);
        // The null past the end is what stops the loop in PlaylistItem::Remove.
        if (index < 0 || index >= playlist.GetItemCount())
            return nullptr;
        return &playlist.GetEntries()[static_cast<size_t>(index)];
    }
    int AppendSong(int id, Sonvia::API::MetaMap& metadata) override
    {
        calls.push_back(L"AppendSong " + std::to_wstring(id) + L" " + metadata[Sonvia::API::LOCATION]);
        // A fixed position, whatever the playlist holds, since nothing is added; a caller's result
        // can be checked against it.
        return 7;
    }
    void RemoveEntries(int id, const std::vector<int>& indexes, bool deleteSongs) override
    {
        // For playlist 3, indexes 0 and 2 and songs kept, the record reads "RemoveEntries 3 0 2
        // keep".
        std::wstring call = L"RemoveEntries " + std::to_wstring(id);
        for (int index : indexes)
            call += L" " + std::to_wstring(index);
        calls.push_back(call + (deleteSongs ? L" delete" : L" keep"));
    }
    void RemoveAllEntries(int id) override { calls.push_back(L"RemoveAllEntries " + std::to_wstring(id)); }
    void ClearPlaylistEntries(int id) override { calls.push_back(L"ClearPlaylistEntries " + std::to_wstring(id)); }
    void DeletePlaylistAndSongs(int id) override { calls.push_back(L"DeletePlaylistAndSongs " + std::to_wstring(id)); }

    std::vector<std::wstring> calls;

private:
    // Not owned: the library must outlive this object.
    Sonvia::Services::Library* mLibrary;
    std::map<int, std::unique_ptr<Sonvia::Services::Playlist>> mPlaylists;
};

}  // namespace PlaybackTest
