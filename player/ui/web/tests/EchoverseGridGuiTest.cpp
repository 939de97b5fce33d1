// The Echoverse thumbnail grid (its geometry without a window, then the
// control) and My Echoverses over rows written to the library's SKIN table.
#include "FileSystemPath.h"
#include "LibraryViewsTesting.h"
#include "WebPagesTesting.h"

#include "LocalSkinPanel.h"
#include "SkinGridLayout.h"
#include "SkinViewControl.h"
#include "UIResources.h"

#include "SkinEventArgs.h"
#include "SkinManager.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "services/ActionManager.h"
#include "services/PathManager.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Sonvia::Testing {
namespace {

using UI::Controls::SkinGridLayout;
using UI::Controls::SkinViewControl;
using UI::Panels::LocalSkinPanel;

// ---- geometry --------------------------------------------------------------------------------

TEST(SkinGridLayoutTest, ColumnsShareTheWidthAndRowsIncludeTheirSeparator)
{
    // The expected values fit one column for each full 160 pixels: 479 gives two and 480 gives
    // three. The columns then share the width in whole pixels, so 479 / 2 makes cells of 239 and
    // leaves one pixel over.
    const SkinGridLayout narrow(479, 300, 60);
    EXPECT_EQ(2, narrow.columns);
    EXPECT_EQ(239, narrow.cellWidth);
    const SkinGridLayout wide(480, 300, 60);
    EXPECT_EQ(3, wide.columns);
    EXPECT_EQ(160, wide.cellWidth);
    // The range counts rows, the last one perhaps partly filled: seven items in three columns need
    // three rows.
    EXPECT_EQ(3, wide.ScrollRange(7));
    EXPECT_EQ(0, wide.ScrollRange(0));
    EXPECT_FLOAT_EQ(5.0f, wide.visibleRows);
    EXPECT_EQ(5, wide.margin);

    // The separator pixel under a cell is that cell's row; the next pixel
    // is the next row.
    EXPECT_EQ(1, wide.IndexAt(170, 60, 0));
    // x 170 lies in column 1 (160 to 319) and y 61 starts row 1, so the index is 1 * 3 + 1 = 4. On
    // the next line the grid is scrolled by two rows, which gives 2 * 3 + 1 = 7.
    EXPECT_EQ(4, wide.IndexAt(170, 61, 0));
    EXPECT_EQ(7, wide.IndexAt(170, 0, 2));
    // Two cells of 239 end at x 477. The leftover pixel at 478 belongs to no cell and must not be
    // taken for a third column or for the next row's first item.
    EXPECT_EQ(-1, narrow.IndexAt(478, 10, 0)) << "right of the last column";
    EXPECT_EQ(1, narrow.IndexAt(477, 10, 0));

    // Below 160 pixels there is no column at all. Hit tests and the scroll range then have to
    // answer -1 and 0 without dividing by the column count.
    const SkinGridLayout tiny(159, 300, 60);
    EXPECT_EQ(0, tiny.columns);
    EXPECT_EQ(-1, tiny.IndexAt(10, 10, 0));
    EXPECT_EQ(0, tiny.ScrollRange(7));

    // The result gives a direction and not a distance: less than one notch gives 0, and two
    // notches down (-240) still give one row.
    EXPECT_EQ(0, SkinGridLayout::WheelRows(60, 120));
    EXPECT_EQ(-1, SkinGridLayout::WheelRows(120, 120));
    EXPECT_EQ(1, SkinGridLayout::WheelRows(-240, 120));
}

// ---- the control -----------------------------------------------------------------------------

class EchoverseGrid : public ::testing::Test {
protected:
    // The frame is shared by the tests, so it is reset first and then given a new sizer holding
    // this test's grid. Events are processed at the end so that the layout has settled before a
    // test body runs.
    EchoverseGrid()
    {
        ViewsWorld::Get().Reset();
        grid = new SkinViewControl(ViewsWorld::Get().Frame(), 0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        ViewsWorld::Get().Frame()->SetSizer(sizer, true);
        ViewsWorld::Get().Frame()->Layout();
        ProcessEvents();
    }
    ~EchoverseGrid() override
    {
        // Deleting the sizer does not delete the window it manages, so the grid is destroyed
        // separately. The events that follow let pending work finish before the next test uses the
        // frame.
        ViewsWorld::Get().Frame()->SetSizer(nullptr, true);
        grid->Destroy();
        ProcessEvents();
    }
    // Deliberately not square: the sort test expects an 80 x 40 picture to come back from the grid
    // as a 50 x 50 thumbnail.
    static wxBitmap Picture() { return wxBitmap(wxImage(80, 40)); }
    std::vector<wxString> Names() const
    {
        std::vector<wxString> names;
        for (int i = 0; i < grid->GetItemCount(); ++i)
            names.push_back(grid->GetItem(i).name);
        return names;
    }

    // The frame is the parent window; the destructor destroys the grid through this pointer, so a
    // test must not destroy it itself.
    SkinViewControl* grid;
};

TEST_F(EchoverseGrid, SortsWithoutLetterCaseAndByTheFilesTimeReadOnce)
{
    const std::filesystem::path folder = ViewsWorld::Get().Home() / "grid-sort";
    std::filesystem::create_directories(folder);
    const std::string older = (folder / "older.sns").string();
    std::ofstream(older) << "x";
    const std::string newer = (folder / "newer.sns").string();
    std::ofstream(newer) << "y";
    // Change times of files made one after the other may be equal: make the
    // newer one's change later by changing it after a visible tick.
    const auto before = std::filesystem::last_write_time(older);
    while (std::filesystem::file_time_type::clock::now() <= before + std::chrono::milliseconds(20))
        std::this_thread::yield();
    // Setting permissions moves a file's change time and leaves its last write time alone. A sort
    // that read the write time could find the two files equal.
    std::filesystem::permissions(newer, std::filesystem::perms::owner_all);

    grid->AddItem(1, Picture(), "Bravo", "zed", wxString::FromUTF8(older), "u1", false, false);
    // This row differs from the others in two ways the sorts depend on: its file does not exist,
    // so it has no time, and its last flag is set, which brings it to the front under ByStreaming.
    grid->AddItem(2, Picture(), "alpha", "Yan", "/nowhere/missing.sns", "u2", false, true);
    grid->AddItem(3, Picture(), "Charlie", "xu", wxString::FromUTF8(newer), "u3", true, false);
    EXPECT_EQ(wxSize(50, 50), grid->GetItem(0).thumbnail.GetSize());

    // A comparison by character code would put "alpha" after "Charlie", since capitals come first.
    // The authors xu, Yan and zed below are mixed in case for the same reason.
    grid->Sort(SkinViewControl::ByName, 1);
    EXPECT_EQ((std::vector<wxString>{"alpha", "Bravo", "Charlie"}), Names());
    grid->Sort(SkinViewControl::ByName, 0);
    EXPECT_EQ((std::vector<wxString>{"Charlie", "Bravo", "alpha"}), Names());
    grid->Sort(SkinViewControl::ByAuthor, 1);
    EXPECT_EQ((std::vector<wxString>{"Charlie", "alpha", "Bravo"}), Names());
    grid->Sort(SkinViewControl::ByDate, 1);
    EXPECT_EQ((std::vector<wxString>{"Charlie", "Bravo", "alpha"}), Names()) << "newest first, missing file last";
    grid->Sort(SkinViewControl::ByStreaming, 1);
    EXPECT_EQ("alpha", Names()[0]);
    // The index is the position after the latest sort, not the order of adding: this item was
    // added second and now stands first. Locations are compared with letter case, unlike names.
    EXPECT_EQ(0, grid->FindItemByLocation("/nowhere/missing.sns"));
    EXPECT_EQ(-1, grid->FindItemByLocation("/NOWHERE/missing.sns"));
}

TEST_F(EchoverseGrid, PressesSelectAndATruncatedNameShowsInFullAsTooltip)
{
    // At this width the grid has two columns. The presses below count on that: one cell width plus
    // 5 is in the second column, and twice the cell width plus 1 is past both.
    ViewsWorld::Get().Frame()->SetClientSize(330, 400);
    ProcessEvents();
    RunUntil([this] { return grid->GetClientSize().GetWidth() > 0; });
    const wxString longName = "A name far too long to fit into one narrow cell of the grid";
    grid->AddItem(1, Picture(), longName, "ann", "/x/1.sns", "u1", false, false);
    grid->AddItem(2, Picture(), "Short", "bob", "/x/2.sns", "u2", false, false);
    grid->UpdateScrollbar();
    wxBitmap canvas(grid->GetClientSize());
    {
        // Drawing into a bitmap runs the text measuring without waiting for a paint event, so the
        // truncation flags can be read right after. The inner scope ends the DC and with it its
        // hold on the bitmap.
        wxMemoryDC dc(canvas);
        grid->Draw(dc);
    }
    EXPECT_EQ(1, grid->GetItem(0).nameTruncated);
    EXPECT_EQ(0, grid->GetItem(1).nameTruncated);

    int cellWidth = 0;
    int rowHeight = 0;
    float columns = 0;
    float rows = 0;
    grid->GetLayout(cellWidth, rowHeight, columns, rows);
    ASSERT_GT(cellWidth, 0);

    // Over the thumbnail (no link, no button): the full name.
    wxMouseEvent move(wxEVT_MOTION);
    move.m_x = 10;
    move.m_y = 10;
    grid->GetEventHandler()->ProcessEvent(move);
    ASSERT_NE(nullptr, grid->GetToolTip());
    EXPECT_EQ(longName, grid->GetToolTipText());

    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.m_x = cellWidth + 5;
    press.m_y = 5;
    grid->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(1, grid->GetSelection());
    // The event goes straight to the handler, so the point may even lie outside the window. A
    // press on no cell clears the selection.
    press.m_x = cellWidth * 2 + 1;  // right of the last column
    grid->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(-1, grid->GetSelection());

    // A small wheel turn scrolls nothing.
    for (int i = 0; i < 8; ++i)
        grid->AddItem(10 + i, Picture(), "More", "m", "/x/m.sns", "u", false, false);
    // Ten items in two columns make five rows, more than 130 pixels can show, so there is
    // something to scroll. UpdateScrollbar follows once the new height has arrived.
    ViewsWorld::Get().Frame()->SetClientSize(330, 130);
    ASSERT_TRUE(RunUntil([this] { return grid->GetClientSize().GetHeight() <= 130; }));
    grid->UpdateScrollbar();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelDelta = 120;
    wheel.m_wheelRotation = -60;
    grid->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(0, grid->GetScrollRow());
    wheel.m_wheelRotation = -120;
    grid->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(1, grid->GetScrollRow());
}

// ---- My Echoverses ---------------------------------------------------------------------------

// Rows straight into the library's SKIN table, as other programs' imports
// would leave them.
class SkinRows {
public:
    // Opens a connection of its own beside the program's and empties the table, so that a test
    // sees just the rows it adds. The destructor empties it again for the tests that follow.
    SkinRows()
    {
        const std::wstring path = CoreImp::Get().GetPathManager()->GetMediaDatabaseFile();
        EXPECT_EQ(SQLITE_OK, sqlite3_open(sonvia::PathBytes(path).c_str(), &mDb));
        // The program may hold a lock on the same file; SQLite then retries for up to a minute
        // before it gives up with a busy error.
        sqlite3_busy_timeout(mDb, 60000);
        Exec("DELETE FROM SKIN;");
    }
    ~SkinRows()
    {
        Exec("DELETE FROM SKIN;");
        sqlite3_close(mDb);
    }
    // The stored UUID is the uuid argument followed by the location, so rows with the default
    // still differ: "/e/1.sns" gets "uuid/e/1.sns". The row id returned is what the drag test
    // expects to find in the drag data.
    int Add(const std::string& name, const std::string& author, const std::string& location, int shared = 0,
            const std::string& thumbnail = std::string(), const std::string& uuid = "uuid")
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(mDb,
                           "INSERT INTO SKIN (NAME, LOCATION, UUID, SHARED, LIVE, AUTHOR, THUMBNAIL) "
                           "VALUES (?, ?, ?, ?, 0, ?, ?);",
                           -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, location.c_str(), -1, SQLITE_TRANSIENT);
        // The joined string is a temporary that is gone after this statement. SQLITE_TRANSIENT
        // makes SQLite take its own copy, which the later step needs.
        sqlite3_bind_text(statement, 3, (uuid + location).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 4, shared);
        sqlite3_bind_text(statement, 5, author.c_str(), -1, SQLITE_TRANSIENT);
        // A row without a picture gets NULL and not an empty blob. Real bytes are bound with their
        // length, because a JPEG may contain zero bytes.
        if (thumbnail.empty())
            sqlite3_bind_null(statement, 6);
        else
            sqlite3_bind_blob(statement, 6, thumbnail.data(), static_cast<int>(thumbnail.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(SQLITE_DONE, sqlite3_step(statement));
        sqlite3_finalize(statement);
        return static_cast<int>(sqlite3_last_insert_rowid(mDb));
    }

private:
    void Exec(const char* sql) { sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr); }
    sqlite3* mDb = nullptr;
};

// Encodes a plain red 64 x 64 picture in memory. The JPEG handler must be registered first, which
// the MyEchoverses constructor does through wxInitAllImageHandlers.
std::string Jpeg()
{
    wxImage image(64, 64);
    image.SetRGB(wxRect(0, 0, 64, 64), 200, 30, 30);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

class MyEchoverses : public ::testing::Test {
protected:
    MyEchoverses()
    {
        ViewsWorld::Get().Reset();
        RecordingHomeTask::Get().addresses.clear();
        wxInitAllImageHandlers();
    }
    ~MyEchoverses() override
    {
        // Without a call to Make there is no window to take down. Otherwise the panel is closed
        // while its parent still exists, and destroying the splitter then destroys the panel with
        // it.
        if (panel != nullptr) {
            panel->Close();
            ViewsWorld::Get().Frame()->SetSizer(nullptr, true);
            splitter->Destroy();
        }
        ProcessEvents();
    }
    // Builds the panel as the lower pane of a splitter, which the collapse test needs. Tests add
    // their rows before calling this, since the panel fills its grid from the table; a row added
    // later shows up after a refresh.
    LocalSkinPanel* Make()
    {
        splitter = new wxSplitterWindow(ViewsWorld::Get().Frame(), wxID_ANY);
        auto* top = new wxPanel(splitter);
        panel = new LocalSkinPanel(splitter);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(splitter, 1, wxEXPAND);
        ViewsWorld::Get().Frame()->SetSizer(sizer, true);
        splitter->SplitHorizontally(top, panel, 200);
        panel->Initialize();
        ViewsWorld::Get().Frame()->Layout();
        ProcessEvents();
        return panel;
    }
    // Sorted here by character code, so the checks do not depend on the grid's own order. That is
    // why "ABC" comes first and "abc" last in the expected lists.
    std::vector<wxString> Names() const
    {
        std::vector<wxString> names;
        for (int i = 0; i < panel->GetGrid()->GetItemCount(); ++i)
            names.push_back(panel->GetGrid()->GetItem(i).name);
        std::sort(names.begin(), names.end());
        return names;
    }

    // As a member it is built before the constructor's body, so the table is already empty when
    // the world is reset. It is destroyed after the destructor's body, when the panel no longer
    // reads the table.
    SkinRows rows;
    wxSplitterWindow* splitter = nullptr;
    LocalSkinPanel* panel = nullptr;
};

TEST_F(MyEchoverses, TheSearchMatchesNameOrAuthorWithWildcardsAndRemoteRowsNeverShow)
{
    rows.Add("Dub Cave", "ann", "/e/1.sns", 0, Jpeg());
    rows.Add("Forest", "DUBMASTER", "/e/2.sns");
    rows.Add("abc", "x", "/e/3.sns");
    rows.Add("ABC", "y", "/e/4.sns");
    // The name would match the search for "dub" below, so its absence there shows that the web
    // location keeps the row out.
    rows.Add("Web dub", "z", "http://127.0.0.1:9/dub.sns");
    rows.Add("Broken", "q", "/e/5.sns", 0, "not a jpeg");
    Make();
    EXPECT_EQ((std::vector<wxString>{"ABC", "Broken", "Dub Cave", "Forest", "abc"}), Names());
    panel->RefreshSkins("dub");
    EXPECT_EQ((std::vector<wxString>{"Dub Cave", "Forest"}), Names());
    // The question mark stands for one character, and letter case does not count, so both
    // spellings match.
    panel->RefreshSkins("a?c");
    EXPECT_EQ((std::vector<wxString>{"ABC", "abc"}), Names());
    panel->RefreshSkins("");

    // Thumbnails: the JPEG's red, "warning.png" for the rest.
    auto* grid = panel->GetGrid();
    const wxImage cave = grid->GetItem(grid->FindItemByLocation("/e/1.sns")).thumbnail.ConvertToImage();
    // JPEG is lossy and the picture has been scaled, so the red of 200 is checked against a lower
    // bound and not for equality.
    EXPECT_GT(cave.GetRed(25, 25), 150);
    // Scaled with the size and quality expected of the grid, so that the middle pixels can be
    // compared exactly.
    const wxImage warning =
        UI::UIResources::Get().GetImage(L"warning.png").Scale(50, 50, wxIMAGE_QUALITY_HIGH);
    const wxImage broken = grid->GetItem(grid->FindItemByLocation("/e/5.sns")).thumbnail.ConvertToImage();
    EXPECT_EQ(warning.GetRed(25, 25), broken.GetRed(25, 25));
}

TEST_F(MyEchoverses, ViewByNameTwiceReversesAndDateThenStartsNewestFirst)
{
    rows.Add("Bravo", "a", "/e/b.sns");
    rows.Add("alpha", "a", "/e/a.sns");
    rows.Add("Charlie", "a", "/e/c.sns");
    Make();
    auto* grid = panel->GetGrid();
    EXPECT_EQ(SkinViewControl::ByDate, grid->GetSortMode());
    panel->ChooseViewBy(LocalSkinPanel::ViewByName);
    EXPECT_EQ("alpha", grid->GetItem(0).name);
    // Choosing the order already in use turns its flag from 1 to 0. Switching to another order
    // starts at 1 again instead of taking over the 0.
    panel->ChooseViewBy(LocalSkinPanel::ViewByName);
    EXPECT_EQ("Charlie", grid->GetItem(0).name);
    EXPECT_EQ(0, grid->GetSortFlag());
    panel->ChooseViewBy(LocalSkinPanel::ViewByDate);
    EXPECT_EQ(SkinViewControl::ByDate, grid->GetSortMode());
    EXPECT_EQ(1, grid->GetSortFlag());
    panel->RefreshSkins("");
    EXPECT_EQ(SkinViewControl::ByDate, grid->GetSortMode()) << "the order survives a refill";
}

TEST_F(MyEchoverses, ProfilePagesEscapeTheirSegmentAndTheActionsFollowTheCurrentEchoverse)
{
    AppSettings settings({{L"UserUrl", L"http://s.test/sonvia/user"}, {L"SkinUrl", L"http://s.test/sonvia/skin/"}});
    rows.Add("Mine", "Ann Lee/ö", "/e/m.sns", 0, std::string(), "id 1/");
    Make();
    auto* grid = panel->GetGrid();
    grid->SetSelection(0);
    panel->ShowAuthorProfile(0);
    panel->ShowSkinProfile(0);
    // A slash and an S are put before the escaped segment, whatever the setting ends in, hence the
    // double slash after "skin". Slashes inside the values become %2F; the second segment is the
    // uuid "id 1/" joined with the location "/e/m.sns".
    EXPECT_EQ((std::vector<std::wstring>{L"http://s.test/sonvia/user/SAnn%20Lee%2F%C3%B6",
                                         L"http://s.test/sonvia/skin//Sid%201%2F%2Fe%2Fm.sns"}),
              RecordingHomeTask::Get().addresses);

    auto* group = CoreImp::Get().GetActionManager()->FindActionGroup(L"Echoverse");
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(5, group->GetCount());
    // FindAction turns an action's id into its index: id 8 is the last of the five.
    EXPECT_EQ(4, group->FindAction(8));
    // Nothing current in the grid: neither Upload nor View Profile.
    EXPECT_FALSE(group->IsEnabled(3));
    EXPECT_FALSE(group->IsEnabled(6));
    EXPECT_TRUE(panel->GetState(13));
    EXPECT_FALSE(panel->GetState(12)) << "the selection is not live";
    EXPECT_FALSE(panel->Supports(2));
    EXPECT_FALSE(panel->Supports(6));
}

TEST_F(MyEchoverses, DeletingTheLastItemLeavesNoSelectionForTheKeys)
{
    rows.Add("Only", "a", "/e/only.sns");
    Make();
    auto* grid = panel->GetGrid();
    grid->SetSelection(0);
    // The answer has to wait in the queue before the key is sent, because the question comes up
    // while the key event is being handled.
    ModalAnswers::Get().Queue(wxID_YES);
    wxKeyEvent key(wxEVT_KEY_UP);
    key.m_keyCode = WXK_DELETE;
    panel->GetEventHandler()->ProcessEvent(key);
    ProcessEvents();
    EXPECT_EQ(0, grid->GetItemCount());
    EXPECT_EQ(0, grid->GetSelection()) << "the index stays, past the end";
    EXPECT_EQ(-1, grid->GetValidSelection());
    const size_t asked = ModalAnswers::Get().GetShown().size();
    // No answer is queued for these keys. The number of questions shown must stay the same for
    // each of the three.
    for (int code : {WXK_DELETE, WXK_NUMPAD_DELETE, WXK_BACK}) {
        key.m_keyCode = code;
        panel->GetEventHandler()->ProcessEvent(key);
    }
    EXPECT_EQ(asked, ModalAnswers::Get().GetShown().size()) << "no question without a selection";
}

// The question shown for real and left without an answer, or answered by
// Return (its default is No): the Echoverse stays.
TEST_F(MyEchoverses, EscapeReturnOrTheCloseBoxOnTheDeleteQuestionKeepsTheEchoverse)
{
    rows.Add("Kept", "a", "/e/kept.sns");
    Make();
    auto* grid = panel->GetGrid();
    for (Leave way : {Leave::Escape, Leave::Return, Leave::CloseBox}) {
        SCOPED_TRACE(NameOf(way));
        // Selected anew on each pass, so that a pass does not depend on what the one before left
        // behind.
        grid->SetSelection(0);
        EXPECT_TRUE(RunAndLeaveBox([this] { panel->Execute(1); }, way));
        EXPECT_EQ(std::vector<wxString>{"Kept"}, Names());
    }
}

TEST_F(MyEchoverses, DeletingTheCurrentDefaultEchoverseInstallsAndLoadsItAgain)
{
    // (The fixture emptied the SKIN table: installing adds the row again.)
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    skins->InstallDefaultSkin();
    const std::wstring fallback = skins->GetDefaultSkin();
    // Loading it makes the default the current Echoverse too, so the deletion below hits one that
    // is in use.
    ASSERT_TRUE(LoadEchoverse(fallback));
    Make();
    auto* grid = panel->GetGrid();
    const int index = grid->FindItemByLocation(fallback);
    ASSERT_GE(index, 0) << "the built-in default is listed";
    grid->SetSelection(index);
    ModalAnswers::Get().Queue(wxID_YES);
    panel->Execute(1);
    // Loaded again away from the GUI thread.
    EXPECT_TRUE(RunUntil([skins] { return !skins->IsLoading(); }));
    EXPECT_TRUE(std::filesystem::exists(sonvia::PathBytes(fallback))) << "installed again";
    EXPECT_EQ(fallback, skins->GetDefaultSkin());
    EXPECT_EQ(fallback, skins->GetCurrentLocation()) << "and loaded again";
    EXPECT_GE(grid->FindItemByLocation(fallback), 0);
}

TEST_F(MyEchoverses, TheDragCarriesTheRowIdAndAnAddedOnAWorkerThreadRefillsOnTheGuiThread)
{
    const int id = rows.Add("Dragged", "a", "/e/d.sns");
    Make();
    auto* grid = panel->GetGrid();
    grid->SetSelection(0);
    Gestures gestures;
    wxMouseEvent drag(wxEVT_MOTION);
    drag.SetLeftDown(true);
    panel->GetEventHandler()->ProcessEvent(drag);
    ASSERT_EQ(1u, gestures.dragged.size());
    std::int32_t carried = 0;
    // The drag data is the bare row id as four bytes in the machine's own order, copied out with
    // memcpy because a byte buffer need not be aligned for an integer.
    ASSERT_EQ(4u, gestures.dragged[0].size());
    std::memcpy(&carried, gestures.dragged[0].data(), 4);
    EXPECT_EQ(id, carried);

    rows.Add("Uploaded", "a", "/e/u.sns");
    // The count is taken before the thread starts, so a quick refill cannot be missed. The new row
    // is already in the table for that refill to find.
    const int before = panel->GetRefreshCount();
    std::thread upload([] {
        Services::SkinEventArgs args(L"Uploaded", L"/e/u.sns", nullptr);
        CoreImp::Get().GetSkinManager()->Added.Fire(&args, false);
    });
    // The refill needs the GUI thread's event loop, so events are run here first and the worker is
    // joined afterwards.
    EXPECT_TRUE(RunUntil([&] { return panel->GetRefreshCount() > before; }));
    upload.join();
    EXPECT_EQ(2, grid->GetItemCount());
}

TEST_F(MyEchoverses, CollapsingKeepsOnlyTheToolBarAndTheToolBringsTheSashBack)
{
    ViewsWorld::Get().Frame()->SetClientSize(600, 600);
    ASSERT_TRUE(RunUntil([] { return ViewsWorld::Get().Frame()->GetClientSize() == wxSize(600, 600); }));
    Make();
    ProcessEvents();
    ASSERT_FALSE(panel->IsCollapsed());
    // The panel is the lower pane, so collapsing it moves the sash down to a larger position. The
    // same tool must then restore exactly this value.
    const int before = splitter->GetSashPosition();
    wxCommandEvent tool(wxEVT_MENU, LocalSkinPanel::CollapseToolId);
    panel->GetEventHandler()->ProcessEvent(tool);
    EXPECT_TRUE(panel->IsCollapsed());
    EXPECT_GT(splitter->GetSashPosition(), before);
    panel->GetEventHandler()->ProcessEvent(tool);
    EXPECT_FALSE(panel->IsCollapsed());
    EXPECT_EQ(before, splitter->GetSashPosition());
}

}  // namespace
}  // namespace Sonvia::Testing
