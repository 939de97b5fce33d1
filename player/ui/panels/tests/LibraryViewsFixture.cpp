/*
 * Puts the library panel into a known state before each test and gives the tests short ways to
 * drive and read it. SetUp resets the world first and then fetches the panel, which is made on the
 * first call and found through the task after that. Events are processed after each layout, so a
 * view has settled before a test reads it.
 */
#include "LibraryViewsFixture.h"

#include "logic/SongSortKeys.h"

#include "Library.h"
#include "LibrarySession.h"
#include "services/TaskManager.h"

#include <wx/frame.h>
#include <wx/sizer.h>

namespace Sonvia::Testing {

LibraryTask& LibraryViews::Task()
{
    return World().LibraryTask();
}

LibraryPanel* LibraryViews::Panel()
{
    LibraryTask& task = Task();
    if (task.GetPanel() == nullptr) {
        wxFrame* frame = World().Frame();
        auto* panel = static_cast<LibraryPanel*>(task.GetView(frame));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // Initialized only once the panel sits in the frame's sizer.
        panel->Initialize();
        frame->Layout();
        ProcessEvents();
    }
    return task.GetPanel();
}

void LibraryViews::SetUp()
{
    World().Reset();
    LibraryPanel* panel = Panel();
    panel->SetMusicFilter("");
    // A test may have sorted the library otherwise; this puts it back to column 19.
    Playlists().SortPlaylist(-2, UI::Panels::SongSortKeys(19), true, true);
    panel->Show();
    World().Frame()->Layout();
    ProcessEvents();
}

LibraryViews::~LibraryViews()
{
    // Done in the destructor because a derived fixture may override TearDown without calling the
    // base; the destructor runs regardless.
    EXPECT_TRUE(RunUntil([] { return !Playlists().IsImportingPlaylistFiles(); }, 30000))
        << "a playlist file import is still under way";
}

SongView* LibraryViews::Show(int playlistId)
{
    Playlists().SetFocusedPlaylist(playlistId);
    World().Frame()->Layout();
    ProcessEvents();
    SongView* view = Panel()->GetShownSongView();
    EXPECT_NE(nullptr, view);
    if (view != nullptr) {
        EXPECT_EQ(playlistId, view->GetPlaylistId());
    }
    return view;
}

std::vector<int> LibraryViews::Ids(SongView* view)
{
    std::vector<int> ids;
    for (const auto& column : view->GetColumnSet())
        ids.push_back(column.id);
    return ids;
}

int LibraryViews::HeaderImage(ListViewControl* list, int column)
{
    wxListItem item;
    item.SetMask(wxLIST_MASK_IMAGE);
    // -100 stands for a column that can't be read, as -1 already means no image.
    if (column < 0 || !list->GetColumn(column, item))
        return -100;
    return item.GetImage();
}

int LibraryViews::CellImage(ListViewControl* list, long row, int column)
{
    wxListItem item;
    item.SetId(row);
    item.SetColumn(column);
    item.SetMask(wxLIST_MASK_IMAGE);
    if (!list->GetItem(item))
        return -100;
    return item.GetImage();
}

long LibraryViews::RowNamed(SongView* view, const std::wstring& name)
{
    // Rows follow the order shown, so the result changes with sorting.
    for (long row = 0; row < view->GetRows().GetCount(); ++row) {
        Services::PlaylistItem* entry = view->GetRows().Entry(row);
        if (entry != nullptr && entry->GetMeta(19) == name)
            return row;
    }
    return -1;
}

int LibraryViews::SongNamed(const std::wstring& name)
{
    for (Services::PlaylistItem& entry : Library().GetEntries()) {
        if (entry.GetMeta(19) == name)
            return static_cast<int>(ReadLeadingNumber(entry.GetMeta(3)));
    }
    // The test is marked failed but goes on with id 0.
    ADD_FAILURE() << "no song named " << Helpers::ToUtf8(name);
    return 0;
}

int LibraryViews::EntryOfSong(int playlistId, int songId)
{
    // Counts entries of the playlist, not rows of its list.
    std::vector<Services::PlaylistItem>& entries = Playlists().GetPlaylist(playlistId)->GetEntries();
    for (size_t index = 0; index < entries.size(); ++index) {
        if (ReadLeadingNumber(entries[index].GetMeta(3)) == songId)
            return static_cast<int>(index);
    }
    return -1;
}

void LibraryViews::ChooseMenuItem(SongView* view, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&view->GetColumnMenu());
    // Handled before this returns; no menu pops up.
    view->GetEventHandler()->ProcessEvent(event);
}

}  // namespace Sonvia::Testing
