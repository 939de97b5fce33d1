#pragma once
// The fixture of the library views' window tests: the program's library
// panel (one for each run of the shared world, made through its task, in
// the shared frame) back at its start before each test.
#include "LibraryViewsTesting.h"

#include "LibraryPanel.h"
#include "LibraryTask.h"
#include "ListViewControl.h"
#include "PlaylistView.h"
#include "SongView.h"
#include "UIResources.h"
#include "logic/PlaylistEntryRecords.h"
#include "logic/SongCellFormat.h"

#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "model/Playlist.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

namespace Sonvia::Testing {

using UI::PlaylistEntryDataObject;
using UI::PlaylistEntryRecord;
using UI::ReadPlaylistEntryRecords;
using UI::SkinDataObject;
using UI::SongDropTarget;
using UI::UIResources;
using UI::Controls::ListViewControl;
using UI::Panels::LibraryPanel;
using UI::Panels::LibraryTask;
using UI::Panels::PlaylistView;
using UI::Panels::ReadLeadingNumber;
using UI::Panels::SongView;

class LibraryViews : public ::testing::Test {
protected:
    void SetUp() override;
    // The lists a test imported are in before the next test: the import's
    // last steps on the GUI thread would land there, on a playlist that
    // may have been removed since and its id given to a new one.
    ~LibraryViews() override;

    static ViewsWorld& World() { return ViewsWorld::Get(); }
    static Services::PlaylistManager& Playlists() { return World().Playlists(); }
    // The library panel and its task, made once.
    static LibraryTask& Task();
    static LibraryPanel* Panel();
    // The playlist focused and its list shown.
    static SongView* Show(int playlistId);
    static Services::Playlist& Library() { return *Playlists().GetPlaylist(-2); }

    static std::vector<int> Ids(SongView* view);
    static int HeaderImage(ListViewControl* list, int column);
    static int CellImage(ListViewControl* list, long row, int column);
    // The first row whose song has that name; -1 when none.
    static long RowNamed(SongView* view, const std::wstring& name);
    static int SongNamed(const std::wstring& name);
    // The position of the song's entry in the playlist; -1 when none.
    static int EntryOfSong(int playlistId, int songId);
    // The column menu's item chosen.
    static void ChooseMenuItem(SongView* view, int id);
    // The playlist list's row of the playlist.
    static long RowOf(int playlistId) { return Panel()->GetPlaylists()->FindRow(playlistId); }
};

}  // namespace Sonvia::Testing
