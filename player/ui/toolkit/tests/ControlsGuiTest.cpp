// The owner-drawn controls in this process under the test's own X server:
// labels and the busy animation, the track line, the tool bar, picture
// buttons and grip, the toggle, the slider, the report list and the text
// fields. Mouse input goes to the exact handler chain as synthetic events;
// the tool bar and the list also get real pointer clicks.
#include "AnimateControl.h"
#include "CustomToolBar.h"
#include "GripControl.h"
#include "HyperTextCtrl.h"
#include "ImageListControl.h"
#include "LabelControl.h"
#include "ListViewControl.h"
#include "PictureControl.h"
#include "PictureControlEx.h"
#include "PictureToggleControl.h"
#include "SearchBoxControl.h"
#include "SliderControl.h"
#include "TextControl.h"
#include "TitleControl.h"
#include "TrackControl.h"
#include "UIResources.h"
#include "logic/PictureGeometry.h"
#include "logic/ToggleGeometry.h"

#include "GuiTesting.h"
#include "ToolkitTesting.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <vector>

using namespace Sonvia::UI::Controls;
using Sonvia::Testing::PixelAt;
using Sonvia::Testing::Render;
using Sonvia::Testing::RunUntil;
using Sonvia::Testing::SendMouse;
using Sonvia::Testing::SolidBitmap;
using Sonvia::UI::UIResources;

namespace {

// The core with the built interface images, once for the whole binary.
class CoreEnvironment : public ::testing::Environment {
public:
    // The environment object is made during static initialization, long before wxWidgets runs.
    // Building the core here puts it off until the test run has begun, and TearDown drops it while
    // the run is still going on rather than at process exit.
    void SetUp() override { mCore = std::make_unique<Sonvia::Testing::ShellCore>(false); }
    void TearDown() override { mCore.reset(); }

private:
    std::unique_ptr<Sonvia::Testing::ShellCore> mCore;
};

// googletest owns the environment after this call and deletes it itself. The pointer is not used
// again; the variable is there so that the registration runs before main starts the tests.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment());

// Pure primaries, each with two channels at 0. They differ from the black interface background, so
// one pixel tells which bitmap was drawn, and HasLightPixelIn does not count them as light.
const wxColour kRed(255, 0, 0);
const wxColour kGreen(0, 255, 0);
const wxColour kBlue(0, 0, 255);

// A shown frame with a panel that records the commands reaching it.
class ControlsTest : public ::testing::Test {
protected:
    // Derived fixtures call this first, because their controls need the panel and the sizer.
    // Command events climb from a control to its parents, so the panel hears its children. The
    // recording handlers do not skip, so a recorded event ends here.
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "toolkit", wxPoint(0, 0), wxSize(640, 480));
        panel = new wxPanel(frame);
        panel->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { menus.push_back(event.GetId()); });
        panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { buttons.push_back(event.GetId()); });
        panel->Bind(wxEVT_SCROLL_TOP, [this](wxScrollEvent& event) { scrolls.push_back(event.GetId()); });
        // Keeps the string and not just a count, as the search box test also checks what text the
        // event carried.
        panel->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) { texts.push_back(event.GetString()); });
        sizer = new wxBoxSizer(wxVERTICAL);
        panel->SetSizer(sizer);
        frame->Show();
        // Real pointer clicks need a window that is on the screen. A failure here makes googletest
        // leave out the test body, while TearDown still runs.
        ASSERT_TRUE(RunUntil([this] { return frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // A test that stopped between press and release leaves a control holding the mouse.
        // wxWidgets asserts when a window is destroyed with the capture still on it, so it is
        // given back first.
        if (wxWindow::GetCapture() != nullptr)
            wxWindow::GetCapture()->ReleaseMouse();
        // Destroy only queues a top-level window for deletion; the event round after it carries
        // the deletion out. That has to happen before the fixture goes, because the panel's
        // handlers write into its vectors. The frame takes its children with it, so tests do not
        // delete the controls they create.
        frame->Destroy();
        Sonvia::Testing::ProcessEvents();
    }
    // Lays the panel out and lets the toolkit catch up.
    void Settle()
    {
        // Layout hands out the new sizes, and the event round lets the native widgets take them
        // over. Tests that read positions or click for real call this after adding controls.
        panel->Layout();
        Sonvia::Testing::ProcessEvents();
    }

    // Raw pointers without ownership: the frame owns the panel, and the panel owns its sizer.
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxBoxSizer* sizer = nullptr;
    std::vector<int> menus;
    std::vector<int> buttons;
    std::vector<int> scrolls;
    std::vector<wxString> texts;
};

// Tells whether text was drawn in an area without depending on the font's exact shape. A pixel
// counts when red, green and blue are all above 128, so white text and its brighter edges count,
// black and the pure test colours do not. The area has to lie inside the image.
bool HasLightPixelIn(const wxImage& image, const wxRect& area)
{
    // GetBottom and GetRight name the last row and column inside the rectangle, hence <=. For
    // wxRect(150, 0, 150, 20) x runs from 150 to 299.
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
            if (image.GetRed(x, y) > 128 && image.GetGreen(x, y) > 128 && image.GetBlue(x, y) > 128)
                return true;
    return false;
}

// ---- labels ----------------------------------------------------------------------------------

TEST_F(ControlsTest, ALabelGrowsToItsTextAndNeverShrinks)
{
    auto* label = new LabelControl(panel, wxID_ANY);
    const wxString text = "Importing the music library";
    label->SetText(text);
    int tw = 0;
    int th = 0;
    // The expected size is measured with the label's own font, so the test holds for whatever font
    // the system supplies.
    label->GetTextExtent(text, &tw, &th);
    const wxSize grown = label->GetSize();
    EXPECT_EQ(wxSize(tw, th), grown);
    // The minimum has to grow along with the size; a sizer would otherwise be free to squeeze the
    // label below its text at the next layout.
    EXPECT_EQ(grown, label->GetMinSize());
    label->SetText("Done");
    EXPECT_EQ(grown, label->GetSize()) << "a shorter text keeps the larger size";
    EXPECT_EQ("Done", label->GetText());
}

TEST_F(ControlsTest, ALabelDrawsItsTextWhereItsAlignmentSays)
{
    auto* label = new LabelControl(panel, wxID_ANY);
    // A minimum much wider than the text leaves free room, without which the alignment could not
    // be seen. The check also needs "Song" to be narrower than 150 pixels, so that one half stays
    // empty.
    label->SetMinSize(wxSize(300, 20));
    label->SetText("Song");
    EXPECT_EQ(wxSize(300, 20), label->GetSize());
    const wxRect left(0, 0, 150, 20);
    const wxRect right(150, 0, 150, 20);

    wxImage image = Render(label);
    EXPECT_TRUE(HasLightPixelIn(image, left));
    EXPECT_FALSE(HasLightPixelIn(image, right));
    // The value 0x200 moves the text to the right end. The setter does not repaint the image
    // already taken, so a new one is rendered after each change.
    label->SetHorizontalAlignment(0x200);
    image = Render(label);
    EXPECT_FALSE(HasLightPixelIn(image, left));
    EXPECT_TRUE(HasLightPixelIn(image, right));
    label->SetHorizontalAlignment(wxALIGN_CENTRE_HORIZONTAL);
    image = Render(label);
    EXPECT_TRUE(HasLightPixelIn(image, left)) << "0x100 alone keeps the text at the left";
    EXPECT_FALSE(HasLightPixelIn(image, right));
}

TEST_F(ControlsTest, ALabelWithABrushShowsTheTiledBrush)
{
    auto* label = new LabelControl(panel, wxID_ANY);
    // The checks below read one tile further right and one further down, at x = 3 + tile width and
    // y = 2 + tile height. In 200 x 40 that works for a tile up to 196 wide and 37 high.
    label->SetSize(200, 40);
    EXPECT_EQ(*wxBLACK, PixelAt(Render(label), 5, 5)) << "the interface background";

    const wxBrush& brush = UIResources::Get().BottomBarBrush;
    // The stipple is dereferenced on the next line, so a missing picture has to end the test here.
    ASSERT_TRUE(brush.IsOk() && brush.GetStipple() != nullptr);
    const wxImage tile = brush.GetStipple()->ConvertToImage();
    label->SetBackgroundBrush(brush);
    const wxImage image = Render(label);
    // Rows near the top, in the middle and near the bottom: a tile drawn shifted or scaled in
    // height would differ in at least one of them if its rows differ.
    for (int y : {2, tile.GetHeight() / 2, tile.GetHeight() - 2}) {
        EXPECT_EQ(PixelAt(tile, 3, y), PixelAt(image, 3, y)) << y;
        EXPECT_EQ(PixelAt(tile, 3, y), PixelAt(image, 3 + tile.GetWidth(), y)) << "tiled, " << y;
    }
    EXPECT_EQ(PixelAt(tile, 3, 2), PixelAt(image, 3, 2 + tile.GetHeight())) << "tiled downwards too";
}

TEST_F(ControlsTest, ALeftPressOnALabelAlsoReachesItsParent)
{
    int presses = 0;
    // Mouse events, unlike command events, do not climb to the parent by themselves, so the label
    // has to pass the press on. The count of 1 also shows that it is passed on just once.
    panel->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        ++presses;
        event.Skip();
    });
    auto* label = new LabelControl(panel, wxID_ANY);
    EXPECT_FALSE(SendMouse(label, wxEVT_LEFT_DOWN, 3, 3)) << "and default processing follows";
    EXPECT_EQ(1, presses);
}

TEST_F(ControlsTest, TheTitleDrawsItsLabel)
{
    auto* title = new TitleControl(panel);
    title->SetLabel("Library");
    // No sizer manages the title in this test, so it gets its size by hand. The pixel check then
    // says that something light was drawn, not where.
    title->SetSize(title->GetBestSize());
    EXPECT_EQ("Library", title->GetLabel());
    EXPECT_TRUE(HasLightPixelIn(Render(title), wxRect(title->GetClientSize())));
}

TEST_F(ControlsTest, TheAnimationStepsThroughItsFramesAndStopsToItsBackground)
{
    auto* spin = new AnimateControl(panel, wxID_ANY);
    // The picture names count from 1, while GetCurrentFrame counts from 0. Each frame is asserted
    // because the sequence checked below needs exactly eight.
    for (int i = 1; i <= 8; ++i)
        ASSERT_TRUE(spin->AddFrame(UIResources::Get().GetImage(wxString::Format("spin-small_%d.png", i))));
    EXPECT_FALSE(spin->AddFrame(wxImage(3, 3))) << "another size is refused";
    // The refused 3 x 3 image must leave the count alone, or the animation would later step onto a
    // ninth frame.
    EXPECT_EQ(8, spin->GetFrameCount());

    // A second animation in one flat colour, for the drawing checks. Its frames are 10 x 10 in a
    // 30 x 30 control: red at (15, 15) means the frame is not simply put in the top left corner,
    // where it would end at pixel 9.
    auto* red = new AnimateControl(panel, wxID_ANY);
    red->SetSize(30, 30);
    for (int i = 0; i < 3; ++i)
        red->AddFrame(SolidBitmap(10, 10, kRed).ConvertToImage());
    EXPECT_EQ(wxSize(10, 10), red->GetMinSize());
    EXPECT_EQ(*wxBLACK, PixelAt(Render(red), 15, 15)) << "nothing drawn before Start";

    spin->Start();
    red->Start();
    EXPECT_TRUE(spin->IsRunning());
    EXPECT_EQ(kRed, PixelAt(Render(red), 15, 15));
    std::vector<int> frames;
    // Timer events are fed in by hand and no event loop runs in between, so the real timer cannot
    // add a step. Start shows frame 0; ticks 1 to 7 give frames 1 to 7, tick 8 wraps to 0 and tick
    // 9 gives 1.
    for (int tick = 0; tick < 9; ++tick) {
        // The event takes its id from the control's own timer, so it reaches the same handler as a
        // real tick.
        wxTimerEvent event(spin->GetTimer());
        spin->GetEventHandler()->ProcessEvent(event);
        frames.push_back(spin->GetCurrentFrame());
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}), frames);
    spin->Start();
    EXPECT_EQ(0, spin->GetCurrentFrame()) << "a second Start goes back to the first frame";

    red->Stop();
    EXPECT_FALSE(red->IsRunning());
    EXPECT_EQ(*wxBLACK, PixelAt(Render(red), 15, 15)) << "stopped: only the background";
    spin->Stop();
}

// ---- track line ------------------------------------------------------------------------------

class CountingTrack : public TrackControl {
public:
    using TrackControl::TrackControl;
    int matches = 0;

protected:
    // Stands in for the action of the match button. The base version is not called, so a completed
    // click has no effect but the count.
    void MatchSongAndEchoverse() override { ++matches; }
};

TEST_F(ControlsTest, TheTrackLineShowsAShortenedTextAsATooltip)
{
    auto* track = new CountingTrack(panel, 5);
    // With a picture 40 wide, TrackZoneAt puts x up to 130 in the song, 131 to 169 on the button
    // and 170 onwards in the Echoverse text. The mouse positions in both track tests are picked
    // from these zones.
    track->SetSize(300, 47);
    track->NormalPicture = SolidBitmap(40, 40, kBlue);
    // For texts 16 pixels high, for example, ComputeTrackLayout gives a radius of 12 and a song
    // area 130 - 24 = 106 wide. This title is far too long for that, while "Calm Room" has to fit
    // into the same width on the other side.
    track->SetSongText("A very long song title by an artist with an even longer name");
    track->SetEchoverseText("Calm Room");
    Render(track);
    EXPECT_TRUE(track->IsSongTextShortened());
    EXPECT_FALSE(track->IsEchoverseTextShortened());

    SendMouse(track, wxEVT_MOTION, 20, 20);
    EXPECT_EQ(track->GetSongText(), track->GetToolTipText());
    SendMouse(track, wxEVT_MOTION, 250, 20);
    EXPECT_EQ("", track->GetToolTipText()) << "a text that fits has no tooltip";
    // Goes back over the song first, so that its tooltip is set again. The empty tooltip after the
    // next move is then due to leaving the band and not left over from the step before.
    SendMouse(track, wxEVT_MOTION, 20, 20);
    SendMouse(track, wxEVT_MOTION, 20, 47);
    EXPECT_EQ("", track->GetToolTipText()) << "y = 47 is outside the band";

    // The song text stays set, yet the pixel checked next, in the middle of where the blue picture
    // was, has to be background: one missing text empties the whole line.
    track->SetEchoverseText("");
    EXPECT_EQ(*wxBLACK, PixelAt(Render(track), 150, 20)) << "no Echoverse text: nothing is drawn";
}

TEST_F(ControlsTest, TheMatchButtonActsOnlyWithAPressedPicture)
{
    auto* track = new CountingTrack(panel, 5);
    track->SetSize(300, 47);
    track->NormalPicture = SolidBitmap(40, 40, kBlue);
    track->SetSongText("Song");
    track->SetEchoverseText("Room");

    // A full click on the button zone while PressedPicture is still empty. Neither the press nor
    // the release may do anything, and no tooltip may promise an action.
    SendMouse(track, wxEVT_LEFT_DOWN, 150, 20);
    EXPECT_FALSE(track->IsPressed());
    SendMouse(track, wxEVT_LEFT_UP, 150, 20);
    EXPECT_EQ(0, track->matches) << "only a normal picture: the button never acts";
    EXPECT_EQ(&track->NormalPicture, &track->GetCurrentPicture());
    EXPECT_EQ("", track->GetToolTipText());

    // Giving the control a pressed picture is what switches the button on; nothing else changes
    // between the two halves of the test.
    track->PressedPicture = SolidBitmap(40, 40, kRed);
    SendMouse(track, wxEVT_MOTION, 150, 20);
    EXPECT_EQ("Match Song and Echoverse", track->GetToolTipText());
    SendMouse(track, wxEVT_LEFT_DOWN, 150, 20);
    EXPECT_TRUE(track->IsPressed());
    // The capture brings the release to the control even when the pointer has left it, so the
    // pressed state cannot get stuck. It has to be given up again on the release.
    EXPECT_TRUE(track->HasCapture());
    EXPECT_EQ(&track->PressedPicture, &track->GetCurrentPicture());
    SendMouse(track, wxEVT_LEFT_UP, 150, 20);
    EXPECT_EQ(1, track->matches);
    EXPECT_FALSE(track->IsPressed());
    EXPECT_FALSE(track->HasCapture());

    SendMouse(track, wxEVT_LEFT_DOWN, 150, 20);
    // x = 40 is in the song zone. The press began on the button, so this covers a user who changes
    // their mind: the state is reset, but the count stays at 1.
    SendMouse(track, wxEVT_LEFT_UP, 40, 20);
    EXPECT_EQ(1, track->matches) << "a release beside the button pairs nothing";
    EXPECT_FALSE(track->IsPressed());
}

// ---- tool bar --------------------------------------------------------------------------------

class ToolBarTest : public ControlsTest {
protected:
    // The base fixture comes first, since it creates the panel and the sizer. The sizer item has
    // proportion 0 and wxEXPAND: the bar keeps its minimum height of 40, and its width follows the
    // panel.
    void SetUp() override
    {
        ControlsTest::SetUp();
        bar = new CustomToolBar(panel, wxID_ANY, wxHORIZONTAL);
        bar->SetSize(600, 40);
        bar->SetMinSize(wxSize(600, 40));
        sizer->Add(bar, 0, wxEXPAND);
        Settle();
    }
    CustomToolBar* bar = nullptr;
    // Made anew for each test, as googletest builds a new fixture object every time.
    const wxBitmap picture = SolidBitmap(16, 16, kGreen);
};

TEST_F(ToolBarTest, AClickOnAToolIsOneMenuCommandAtTheParent)
{
    bar->AddTool(7, "Seven", picture);
    bar->AddTool(9, "Nine", picture);
    Settle();
    // A real click through the X server, so the command arrives some time later and has to be
    // waited for.
    Sonvia::Testing::Click(bar->GetTool(7));
    ASSERT_TRUE(RunUntil([this] { return !menus.empty(); }));
    // One more round of events after the first command. A second command or a stray button click
    // from the same click would have arrived by the time the lists are compared.
    Sonvia::Testing::ProcessEvents();
    EXPECT_EQ(std::vector<int>{7}, menus);
    EXPECT_TRUE(buttons.empty()) << "no button click besides the command";

    menus.clear();
    // x = 590 is to the right of both tools. The bar handles the release itself, and no command
    // comes of it.
    EXPECT_TRUE(SendMouse(bar, wxEVT_LEFT_UP, 590, 5));
    EXPECT_TRUE(menus.empty()) << "a release on the bar's own area";
    SendMouse(bar->GetTool(9), wxEVT_LEFT_DOWN, 2, 2);
    EXPECT_TRUE(menus.empty()) << "a press is no command";
    SendMouse(bar->GetTool(9), wxEVT_LEFT_UP, 2, 2);
    EXPECT_EQ(std::vector<int>{9}, menus);
}

TEST_F(ToolBarTest, ToolsTakeTheBarsLookAndHeight)
{
    // A tool without a normal bitmap still exists and can be found by its id, but its label is
    // dropped.
    bar->AddTool(3, "Text", wxNullBitmap);
    auto* blank = dynamic_cast<PictureControlEx*>(bar->GetTool(3));
    ASSERT_NE(nullptr, blank);
    EXPECT_EQ("", blank->GetText()) << "no normal bitmap, no text";

    bar->AddTool(4, "Four", picture);
    auto* tool = dynamic_cast<PictureControlEx*>(bar->GetTool(4));
    EXPECT_EQ("Four", tool->GetText());
    // 1024 is what the bar hands to new tools until SetToolTextPosition changes it, as happens
    // with 512 at the end.
    EXPECT_EQ(1024, tool->GetTextPosition());
    EXPECT_EQ(40, tool->GetSize().GetHeight()) << "stretched to the bar's height";

    // An ordinary window, not a picture button: the bar fits any control it takes in. It is made
    // 10 high and added without wxEXPAND, so the height of 40 must come from the bar.
    auto* low = new wxWindow(bar, 30, wxDefaultPosition, wxSize(20, 10));
    bar->AddControl(low, 0, 0, -1);
    EXPECT_EQ(40, low->GetSize().GetHeight());
    EXPECT_EQ(bar->GetBackgroundColour(), low->GetBackgroundColour());

    bar->SetDefaultBorder(4);
    auto* bordered = new wxWindow(bar, 32, wxDefaultPosition, wxSize(20, 20));
    // A border argument of -1 stands for the bar's default, set to 4 just before. The flag wxALL
    // is needed for a sizer to apply it on every side.
    bar->AddControl(bordered, 0, wxALL, -1);
    EXPECT_EQ(4, bar->GetBarSizer()->GetItem(bordered)->GetBorder());

    const wxFont before = tool->GetFont();
    // wxFont shares its data until one copy is changed, so enlarging this copy leaves the font in
    // "before" as it was.
    wxFont larger = before;
    larger.SetPointSize(before.GetPointSize() + 6);
    bar->SetFont(larger);
    EXPECT_EQ(before, tool->GetFont()) << "existing tools keep their font";
    bar->AddTool(5, "Five", picture);
    EXPECT_EQ(larger, bar->GetTool(5)->GetFont());

    // As with the font, the new position is checked on a tool added after the change.
    bar->SetToolTextPosition(512);
    bar->AddTool(6, "Six", picture);
    EXPECT_EQ(512, dynamic_cast<PictureControlEx*>(bar->GetTool(6))->GetTextPosition());
}

TEST_F(ToolBarTest, ToolsAreAddressedByTheirFirstId)
{
    bar->AddTool(7, "First", picture);
    // The id 7 is in use twice. The calls by id below have to reach the tool added first, so a
    // caller who wants to address a tool later must give it an id of its own.
    bar->AddTool(7, "Second", picture);
    bar->AddTool(9, "Nine", picture);
    auto* first = dynamic_cast<PictureControlEx*>(bar->GetTool(7));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("First", first->GetText());
    bar->EnableTool(7, false);
    EXPECT_FALSE(first->IsThisEnabled());
    EXPECT_EQ(nullptr, bar->GetTool(8));

    bar->SelectTool(7);
    EXPECT_TRUE(first->IsSelected());
    bar->SelectTool(9);
    auto* nine = dynamic_cast<PictureControlEx*>(bar->GetTool(9));
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(nine->IsSelected());
    EXPECT_EQ(9, bar->GetSelectedTool());
    // Here the two answers part: no tool looks selected any more, but GetSelectedTool still names
    // the last tool that was found. Ask the tool itself to learn whether it is shown as selected.
    bar->SelectTool(99);
    EXPECT_FALSE(nine->IsSelected()) << "an unknown id still clears the selection";
    EXPECT_EQ(9, bar->GetSelectedTool());

    bar->SetToolLabel(9, "Renamed");
    EXPECT_EQ("Renamed", nine->GetText());
    bar->SetToolTip(9, "Tip");
    EXPECT_EQ("Tip", nine->GetToolTipText());
}

TEST_F(ToolBarTest, ToolsKeepTheirSizeAndPlaceAcrossChanges)
{
    bar->AddTool(1, "One", picture);
    bar->AddTool(2, "Two", picture);
    bar->AddTool(3, "Three", picture);
    // The size -1 makes a stretching spacer, which takes up whatever width the tools leave free.
    bar->AddSpacer(-1);
    bar->AddTool(4, "End", picture);
    Settle();
    wxWindow* two = bar->GetTool(2);
    wxWindow* three = bar->GetTool(3);
    wxWindow* end = bar->GetTool(4);
    // GetRight is the last column inside the rectangle, so one is added to compare it with a
    // width: in a bar 600 wide the tool ends at 599.
    EXPECT_EQ(bar->GetClientSize().GetWidth(), end->GetRect().GetRight() + 1) << "the stretch pushes it to the end";

    const wxSize size = two->GetSize();
    // The new bitmap is bigger than the old one in both directions. Tools must not move under the
    // pointer when their picture changes, so the size is checked now and, as a layout goes back to
    // the minimum size, once more after Layout.
    bar->SetToolBitmap(2, SolidBitmap(40, 30, kRed));
    EXPECT_EQ(size, two->GetSize());
    bar->Layout();
    EXPECT_EQ(size, two->GetSize()) << "also after the next layout";

    const int twoX = two->GetPosition().x;
    // No Settle follows, so the call itself has to lay the bar out. The third tool must then stand
    // exactly where the second one was.
    bar->ShowTool(2, false, true);
    EXPECT_FALSE(two->IsShown());
    EXPECT_EQ(twoX, three->GetPosition().x) << "the gap closes at once";
    // Hiding and showing the whole bar must not undo the state of single tools; it would if the
    // bar simply showed every child again.
    bar->Show(false);
    bar->Show(true);
    EXPECT_FALSE(two->IsShown()) << "showing the bar again keeps a hidden tool hidden";
    EXPECT_TRUE(three->IsShown());
    bar->ShowTool(2, true, true);
    EXPECT_TRUE(two->IsShown());
    EXPECT_EQ(twoX, two->GetPosition().x);
}

// ---- picture buttons -------------------------------------------------------------------------

TEST_F(ControlsTest, APictureButtonClicksOnlyWhenReleasedInside)
{
    auto* button = new PictureControlEx(panel, 31, 1024);
    button->SetBitmap(SolidBitmap(16, 16, kGreen));

    // The events are sent in the order a real pointer makes them, as the button keeps track of
    // enter, leave, press and release.
    SendMouse(button, wxEVT_ENTER_WINDOW, 2, 2);
    SendMouse(button, wxEVT_LEFT_DOWN, 2, 2);
    EXPECT_TRUE(button->IsPressed());
    // Asked of the class and not of one button, so the state is shared between buttons. The last
    // release further down has to clear it, or other buttons would take the mouse button for held.
    EXPECT_TRUE(PictureControlEx::IsButtonDown());
    SendMouse(button, wxEVT_LEFT_UP, 2, 2);
    EXPECT_EQ(std::vector<int>{31}, buttons) << "a plain panel gets a button click";
    EXPECT_TRUE(menus.empty());

    // Leaving with the button held takes the press back. The release that follows finds nothing
    // pressed, so the click count stays at 1.
    SendMouse(button, wxEVT_LEFT_DOWN, 2, 2);
    SendMouse(button, wxEVT_LEAVE_WINDOW, 40, 2);
    EXPECT_FALSE(button->IsPressed());
    SendMouse(button, wxEVT_LEFT_UP, 40, 2);
    EXPECT_EQ(1u, buttons.size()) << "released outside: no click";

    SendMouse(button, wxEVT_ENTER_WINDOW, 2, 2);
    // Out and back in during one press: entering again restores the pressed look, and the release
    // counts as the second click.
    SendMouse(button, wxEVT_LEFT_DOWN, 2, 2);
    SendMouse(button, wxEVT_LEAVE_WINDOW, 40, 2);
    SendMouse(button, wxEVT_ENTER_WINDOW, 2, 2);
    EXPECT_TRUE(button->IsPressed()) << "back inside with the button held";
    SendMouse(button, wxEVT_LEFT_UP, 2, 2);
    EXPECT_EQ(2u, buttons.size());
    EXPECT_FALSE(PictureControlEx::IsButtonDown());

    // The simpler class follows the same press and release rules, but keeps its label as data
    // without drawing it.
    auto* plain = new PictureControl(panel, 32);
    plain->SetBitmap(SolidBitmap(16, 16, kGreen));
    plain->SetLabel("never drawn");
    SendMouse(plain, wxEVT_LEFT_DOWN, 2, 2);
    EXPECT_TRUE(plain->IsPressed());
    SendMouse(plain, wxEVT_LEFT_UP, 2, 2);
    EXPECT_EQ(32, buttons.back());
    EXPECT_EQ("never drawn", plain->GetText());
}

TEST_F(ControlsTest, APictureButtonShowsHoverSelectionAndPress)
{
    auto* button = new PictureControlEx(panel, 33, 1024);
    button->SetBitmap(SolidBitmap(16, 16, kGreen));
    // A colour that is neither the black background nor the default outline, so each can be told
    // apart in a single pixel.
    button->SetHoverBackgroundColour(wxColour(20, 20, 100));
    const wxSize size = button->GetClientSize();
    // Three spots are probed from here on: the middle of the top edge for the outline, (1, 1) for
    // the background just inside it, and the centre for the bitmap.
    const wxPoint centre(size.GetWidth() / 2, size.GetHeight() / 2);

    wxImage image = Render(button);
    EXPECT_EQ(*wxBLACK, PixelAt(image, size.GetWidth() / 2, 0));
    EXPECT_EQ(kGreen, PixelAt(image, centre.x, centre.y));

    SendMouse(button, wxEVT_ENTER_WINDOW, 2, 2);
    image = Render(button);
    const int middle = size.GetWidth() / 2;
    EXPECT_EQ(wxColour(155, 206, 239), PixelAt(image, middle, 0)) << "hover outline";
    EXPECT_EQ(wxColour(20, 20, 100), PixelAt(image, 1, 1)) << "hover background";
    EXPECT_EQ(wxTheColourDatabase->Find("LIGHT BLUE"), button->GetTextColour());
    SendMouse(button, wxEVT_LEAVE_WINDOW, 40, 2);
    image = Render(button);
    EXPECT_EQ(*wxBLACK, PixelAt(image, 1, 1));
    EXPECT_EQ(*wxWHITE, button->GetTextColour());

    button->SetSelected(true);
    // Moves the pointer in and out once while the button is selected. The background must come
    // back to the selected colour and not to black. That colour, (155, 206, 239), is also the
    // hover outline, while the selected outline is a darker blue.
    SendMouse(button, wxEVT_ENTER_WINDOW, 2, 2);
    SendMouse(button, wxEVT_LEAVE_WINDOW, 40, 2);
    image = Render(button);
    EXPECT_EQ(wxColour(48, 65, 180), PixelAt(image, middle, 0)) << "selected outline";
    EXPECT_EQ(wxColour(155, 206, 239), PixelAt(image, 1, 1)) << "the selected colour stays";
    button->SetSelected(false);

    // From here the three bitmaps differ in colour, so the centre pixel shows which one wins:
    // hover over normal, then pressed over hover.
    button->SetHoverBitmap(SolidBitmap(16, 16, kBlue));
    button->SetPressedBitmap(SolidBitmap(16, 16, kRed));
    SendMouse(button, wxEVT_ENTER_WINDOW, 2, 2);
    EXPECT_EQ(kBlue, PixelAt(Render(button), centre.x, centre.y));
    SendMouse(button, wxEVT_LEFT_DOWN, 2, 2);
    EXPECT_EQ(kRed, PixelAt(Render(button), centre.x, centre.y)) << "pressed beats hover";
    SendMouse(button, wxEVT_LEFT_UP, 2, 2);

    // Disabled outranks hover and pressed. There is no falling back to the normal bitmap: until a
    // disabled one is set, the centre shows the background colour.
    button->Enable(false);
    EXPECT_EQ(button->GetCurrentBackColour(), PixelAt(Render(button), centre.x, centre.y))
        << "disabled without a disabled bitmap: only the background";
    button->SetDisabledBitmap(SolidBitmap(16, 16, kBlue));
    EXPECT_EQ(kBlue, PixelAt(Render(button), centre.x, centre.y));
}

TEST_F(ControlsTest, APictureButtonSizesItselfToItsContent)
{
    auto* button = new PictureControlEx(panel, 34, 1024);
    button->SetBitmap(SolidBitmap(16, 16, kGreen));
    button->SetMargin(2);
    button->SetLabel("Library");
    // The expected size comes from PictureFitSize, the geometry code itself, with the text
    // measured in the button's font. What is tested is that the button passes on its bitmap,
    // margin, label and text position, and takes over the result at once.
    PictureContent content;
    content.position = 1024;
    content.bw = 16;
    content.bh = 16;
    content.margin = 2;
    button->GetTextExtent("Library", &content.tw, &content.th);
    const PictureSize fit = PictureFitSize(content);
    EXPECT_EQ(wxSize(fit.width, fit.height), button->GetSize());
    EXPECT_EQ(button->GetSize(), button->GetMinSize());

    button->SetTextPosition(512);
    // The measured text size stays valid, since neither the label nor the font has changed; only
    // the position has to follow.
    content.position = 512;
    EXPECT_EQ(PictureFitSize(content).width, button->GetSize().GetWidth());

    button->SetAutoSize(false);
    const wxSize kept = button->GetSize();
    button->SetLabel("A much longer label than before, which will not fit");
    EXPECT_EQ(kept, button->GetSize()) << "without AutoSize the size stays";
}

TEST_F(ControlsTest, TheGripResizesTheTopWindowBeyondFivePixels)
{
    // The grip works on the application's top window and not on its own parent, so the test frame
    // has to be named as that window.
    wxTheApp->SetTopWindow(frame);
    auto* grip = new GripControl(panel, wxID_ANY);
    EXPECT_TRUE(grip->GetBitmap().IsOk());
    const wxSize start = frame->GetSize();

    // The last argument marks the left button as held. Without a press on the grip itself, a held
    // button passing over it must not resize anything.
    SendMouse(grip, wxEVT_MOTION, 8, 3, true);
    EXPECT_EQ(start, frame->GetSize()) << "the left button was pressed elsewhere";
    SendMouse(grip, wxEVT_LEFT_DOWN, 2, 2);
    EXPECT_TRUE(grip->IsDragging());
    // The press was at (2, 2), so this move is 4 by 4 and stays within the five pixel limit.
    SendMouse(grip, wxEVT_MOTION, 6, 6, true);
    EXPECT_EQ(start, frame->GetSize()) << "4 and 4 pixels: nothing";
    // Now the distance is 6 by 1. One direction beyond the limit is enough, and then both
    // distances are applied: the frame grows by 6 and by 1.
    SendMouse(grip, wxEVT_MOTION, 8, 3, true);
    EXPECT_EQ(start + wxSize(6, 1), frame->GetSize());
    SendMouse(grip, wxEVT_LEFT_UP, 8, 3);
    EXPECT_FALSE(grip->IsDragging());
    SendMouse(grip, wxEVT_MOTION, 30, 30, true);
    EXPECT_EQ(start + wxSize(6, 1), frame->GetSize()) << "after the release";
}

// ---- toggle ----------------------------------------------------------------------------------

ImageListControl* ThreeImages()
{
    auto* images = new ImageListControl(16, 16);
    for (const wxColour& colour : {kRed, kGreen, kBlue}) {
        // Add takes the image by reference and may scale it, so it needs a named variable. The
        // order red, green, blue gives states 0, 1 and 2 a colour each.
        wxImage image = SolidBitmap(16, 16, colour).ConvertToImage();
        images->Add(image);
    }
    return images;
}

TEST_F(ControlsTest, TheToggleStepsThroughItsRange)
{
    auto* toggle = new PictureToggleControl(panel, 41);
    toggle->SetImageList(ThreeImages());
    // Three images over 1.0 to 3.0 make each state one unit wide: value = state + 1, so 2.0
    // selects state 1, the green image.
    toggle->SetRange(1.0, 3.0);
    toggle->SetLabel("Space");
    toggle->SetValue(2.0);
    EXPECT_EQ(1, toggle->GetIndex());
    EXPECT_DOUBLE_EQ(2.0, toggle->GetValue());
    EXPECT_EQ("Space  2", toggle->GetCaption());
    int tw = 0;
    toggle->GetTextExtent("Space  2", &tw, nullptr);
    // Image width, caption width and 12 more pixels: 4 of them are the gap that
    // ComputeToggleLayout puts between the two, and 8 are left over around the block. The height
    // is that of the image here.
    EXPECT_EQ(wxSize(16 + tw + 12, 16), toggle->GetMinSize());

    toggle->SetSize(120, 24);
    int th = 0;
    toggle->GetTextExtent("Space  2", &tw, &th);
    // The position comes from the layout function for the size just set, so the check does not
    // depend on the font. Adding 8 in each direction reaches the middle of the 16 x 16 image.
    const ToggleLayout layout = ComputeToggleLayout(120, 24, 16, 16, tw, th, 0);
    EXPECT_EQ(kGreen, PixelAt(Render(toggle), layout.imageX + 8, layout.imageY + 8));

    std::vector<int> images;
    std::vector<double> values;
    // Starts at state 1, so three releases pass the end of the range once: state 2 with 3.0, back
    // to state 0 with 1.0, then state 1 with 2.0.
    for (int i = 0; i < 3; ++i) {
        SendMouse(toggle, wxEVT_LEFT_UP, 5, 5);
        images.push_back(toggle->GetIndex());
        values.push_back(toggle->GetValue());
    }
    EXPECT_EQ((std::vector<int>{2, 0, 1}), images);
    EXPECT_EQ((std::vector<double>{3.0, 1.0, 2.0}), values);
    SendMouse(toggle, wxEVT_LEFT_DOWN, 5, 5);
    EXPECT_EQ(1, toggle->GetIndex()) << "only a release steps";
    // 2.999 is 1.999 steps above the minimum and is cut to state 1; rounding would have chosen 2.
    toggle->SetValue(2.999);
    EXPECT_EQ(1, toggle->GetIndex()) << "truncated";
}

TEST_F(ControlsTest, AToggleWithoutImagesStaysAtTheFirstState)
{
    auto* toggle = new PictureToggleControl(panel, 42);
    toggle->SetRange(1.0, 3.0);
    // With no image list there are fewer than two images, so ToggleNextIndex answers 0 for any
    // click and the value stays at the minimum.
    SendMouse(toggle, wxEVT_LEFT_UP, 5, 5);
    EXPECT_EQ(0, toggle->GetIndex());
    EXPECT_DOUBLE_EQ(1.0, toggle->GetValue());
    toggle->SetImageList(new ImageListControl(16, 16));
    SendMouse(toggle, wxEVT_LEFT_UP, 5, 5);
    EXPECT_EQ(0, toggle->GetIndex()) << "an empty list";
    toggle->SetValue(2.0);
    EXPECT_EQ(0, toggle->GetIndex());
}

TEST_F(ControlsTest, AToggleOnAToolBarClicksAsAMenuCommand)
{
    auto* bar = new CustomToolBar(panel, wxID_ANY, wxHORIZONTAL);
    // The bar, not the panel, is the parent. That alone turns the click into a menu command; on a
    // plain panel a picture button sends a button event.
    auto* toggle = new PictureToggleControl(bar, 43);
    toggle->SetImageList(ThreeImages());
    toggle->SetRange(1.0, 3.0);
    bar->AddControl(toggle);
    SendMouse(toggle, wxEVT_LEFT_UP, 5, 5);
    EXPECT_EQ(std::vector<int>{43}, menus);
    // The value was never set, so the toggle begins at state 0 with 1.0, and one release takes it
    // to state 1.
    EXPECT_DOUBLE_EQ(2.0, toggle->GetValue()) << "the receiver reads the new value";
}

// ---- slider ----------------------------------------------------------------------------------

class SliderTest : public ControlsTest {
protected:
    // The numbers in the slider tests come from here: the line starts at (100 - 80) / 2 = 10 and
    // ends before 90, and a thumb 10 wide can travel 80 - 10 = 70 pixels along it.
    void SetUp() override
    {
        ControlsTest::SetUp();
        slider = new SliderControl(panel, 51);
        slider->SetSize(100, 20);
        slider->lineBitmap = SolidBitmap(80, 4, kGreen);
        slider->thumbBitmap = SolidBitmap(10, 10, kRed);
    }
    SliderControl* slider = nullptr;
};

TEST_F(SliderTest, ThumbAndIconFollowTheValue)
{
    ImageListControl icons(8, 8);
    for (const wxColour& colour : {kRed, kGreen, kBlue, *wxWHITE}) {
        wxImage image = SolidBitmap(8, 8, colour).ConvertToImage();
        icons.Add(image);
    }
    slider->imageList = &icons;
    slider->iconOnRight = true;
    // 0.75 * 70 = 52.5 is cut to 52. With four icons, 0.75 * 3 = 2.25 gives icon 2, the blue one.
    slider->SetValue(0.75);
    EXPECT_EQ(52, slider->GetThumbOffset());
    EXPECT_EQ(2, slider->imageIndex);
    const wxImage image = Render(slider);
    // The thumb is looked up from the painted line and its offset; 5 more pixels reach the middle
    // of its 10.
    EXPECT_EQ(kRed, PixelAt(image, slider->GetPaintLineX() + 52 + 5, 11)) << "the thumb";
    // The icon is 8 wide and stands 4 pixels from the right edge, so it starts at 88 and its
    // middle is at 92.
    EXPECT_EQ(kBlue, PixelAt(image, 100 - 8 - 4 + 4, 11)) << "icon 2 at the right";
    // The slider holds a plain pointer to a list on this function's stack and lives on until
    // TearDown. Clearing the pointer keeps a later paint from reading a list that is gone.
    slider->imageList = nullptr;
}

TEST_F(SliderTest, LiveTrackingReportsEveryAcceptedPosition)
{
    const int left = slider->GetHitLineLeft();
    EXPECT_EQ(10, left);
    // The press alone already sets the value and reports it, so a click on the line works without
    // any movement.
    SendMouse(slider, wxEVT_LEFT_DOWN, left, 5);
    EXPECT_TRUE(slider->HasCapture());
    EXPECT_DOUBLE_EQ(0.0, slider->value);
    EXPECT_EQ(1u, scrolls.size());
    EXPECT_FALSE(SendMouse(slider, wxEVT_MOTION, left + 70 + 5, 5, true)) << "motion goes on to others";
    EXPECT_DOUBLE_EQ(1.0, slider->value) << "the thumb centred under the pointer";
    EXPECT_EQ(2u, scrolls.size());
    // left + 90 = 100 lies beyond the line's end at 90. Such a move neither changes the value nor
    // sends an event.
    SendMouse(slider, wxEVT_MOTION, left + 90, 5, true);
    EXPECT_DOUBLE_EQ(1.0, slider->value) << "off the line: ignored, not clamped";
    EXPECT_EQ(2u, scrolls.size());
    // A value set by the program during a drag would pull the thumb away from the pointer. It is
    // dropped and not kept for later, as the value is still 1.0 after the release.
    slider->SetValue(0.3);
    EXPECT_DOUBLE_EQ(1.0, slider->value) << "SetValue is ignored while dragging";
    SendMouse(slider, wxEVT_LEFT_UP, left + 90, 5);
    EXPECT_EQ(2u, scrolls.size()) << "the release sends nothing";
    EXPECT_FALSE(slider->HasCapture());
    EXPECT_EQ(51, scrolls.front());

    // A press beside the line still begins a drag and captures the mouse, so its release has to be
    // handled like any other. Once that is done SetValue works again.
    SendMouse(slider, wxEVT_LEFT_DOWN, left - 1, 5);
    EXPECT_DOUBLE_EQ(1.0, slider->value) << "one pixel outside changes nothing";
    EXPECT_TRUE(slider->dragging);
    EXPECT_TRUE(slider->HasCapture()) << "yet the mouse is taken";
    SendMouse(slider, wxEVT_LEFT_UP, left - 1, 5);
    EXPECT_EQ(2u, scrolls.size());
    slider->SetValue(0.3);
    EXPECT_DOUBLE_EQ(0.3, slider->value);
}

TEST_F(SliderTest, WithoutLiveTrackingOneEventWhenTheDragEnds)
{
    slider->liveTracking = false;
    // x = 45 is 35 pixels into the line, half of the 70 that the thumb can travel.
    SendMouse(slider, wxEVT_LEFT_DOWN, 45, 5);
    EXPECT_DOUBLE_EQ(0.5, slider->value);
    SendMouse(slider, wxEVT_MOTION, 60, 5, true);
    EXPECT_TRUE(scrolls.empty());
    // The value followed the pointer all along, but the owner hears of it here, once for the whole
    // drag.
    SendMouse(slider, wxEVT_LEFT_UP, 60, 5);
    EXPECT_EQ(1u, scrolls.size());

    SendMouse(slider, wxEVT_LEFT_DOWN, 45, 5);
    // The drag and the capture end at different moments: leaving the window ends the drag and
    // sends its one event, while the capture waits for the release. That release must then not
    // report a second time.
    SendMouse(slider, wxEVT_LEAVE_WINDOW, 150, 5, true);
    EXPECT_EQ(2u, scrolls.size()) << "leaving ends the drag";
    EXPECT_TRUE(slider->HasCapture()) << "the mouse stays taken until the release";
    SendMouse(slider, wxEVT_LEFT_UP, 150, 5);
    EXPECT_EQ(2u, scrolls.size());
    EXPECT_FALSE(slider->HasCapture());
}

TEST_F(SliderTest, DisabledTheMouseMovesNothingButTheDragStillEnds)
{
    slider->liveTracking = false;
    slider->SetValue(0.2);
    // Enable returns false because the window itself does not change. The slider keeps its own
    // flag instead: a window disabled in wxWidgets gets no mouse input, and a drag under way could
    // then not be ended.
    EXPECT_FALSE(slider->Enable(false));
    EXPECT_FALSE(slider->IsSliderEnabled());
    EXPECT_TRUE(slider->IsEnabled()) << "the window itself stays enabled";
    // The value is protected, yet the press still captures the mouse and the release still sends
    // the event. A receiver therefore has to cope with a report that brings no new value.
    SendMouse(slider, wxEVT_LEFT_DOWN, 45, 5);
    EXPECT_DOUBLE_EQ(0.2, slider->value);
    EXPECT_TRUE(slider->HasCapture());
    SendMouse(slider, wxEVT_LEFT_UP, 45, 5);
    EXPECT_EQ(1u, scrolls.size()) << "the release reports the unchanged value";
}

// ---- list ------------------------------------------------------------------------------------

class ListTest : public ControlsTest {
protected:
    // Puts a panel between the list and the recording panel, so that the tests can see which mouse
    // presses the list passes on to its parent and which it keeps.
    void SetUp() override
    {
        ControlsTest::SetUp();
        host = new wxPanel(panel);
        // Counts the press and skips it, so that the list can still select the row.
        host->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            ++leftPresses;
            event.Skip();
        });
        // Lets a right press go on only when it hits a row. The handler reads the list pointer
        // when an event comes in, by which time it has been set further down.
        host->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
            if (list->HitTestRow(event.GetX(), event.GetY()) >= 0)
                event.Skip();
        });
        host->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& event) { rightClicked = event.GetIndex(); });
        auto* hostSizer = new wxBoxSizer(wxVERTICAL);
        host->SetSizer(hostSizer);
        list = new ListViewControl(host, 0, wxLC_REPORT);
        hostSizer->Add(list, 1, wxEXPAND);
        sizer->Add(host, 1, wxEXPAND);
        Settle();
    }
    // The first text is empty because column 0 holds the check box in the test that uses one. Both
    // columns have to exist before this is called, since each row brings two texts. The closing
    // Settle makes the row positions valid for clicks.
    void Fill(int rows)
    {
        for (int row = 0; row < rows; ++row) {
            Sonvia::UI::Controls::ListItem item;
            wxArrayString texts;
            texts.Add("");
            texts.Add(wxString::Format("Row %d", row));
            list->AppendItem(item, texts, wxNullBitmap);
        }
        Settle();
    }
    // A row's middle, in the list's own coordinates, at x.
    wxPoint RowPoint(long row, int x)
    {
        wxRect rect;
        // Asked from the list and not worked out from a row height: the header stands above the
        // rows, and row heights depend on the font.
        list->GetItemRect(row, rect);
        return wxPoint(x, rect.GetTop() + rect.GetHeight() / 2);
    }

    wxPanel* host = nullptr;
    ListViewControl* list = nullptr;
    int leftPresses = 0;
    long rightClicked = -1;
};

TEST_F(ListTest, ACheckBoxClickFlipsTheBoxAndSelectsNothing)
{
    list->SetCheckBoxes(true);
    // The list passed in is empty, so images 0 and 1 must be the two box pictures the control adds
    // itself. Check boxes are switched on first, before there is an image list to put them in.
    list->SetImageList(new ImageListControl(16, 16));
    EXPECT_EQ(0, list->GetCheckedImage());
    EXPECT_EQ(1, list->GetUncheckedImage());
    list->AddColumn("");
    list->AddColumn("Name");
    Fill(6);
    EXPECT_FALSE(list->IsItemChecked(2));

    // x = 5 lies in column 0, where the box is drawn; a click there has to flip the box of row 2.
    Sonvia::Testing::ClickAt(list, RowPoint(2, 5));
    ASSERT_TRUE(RunUntil([this] { return list->IsItemChecked(2); }));
    // Lets anything else the same click sets off arrive first, so that the two zero counts below
    // mean something.
    Sonvia::Testing::ProcessEvents();
    EXPECT_EQ(0, list->GetSelectedItemCount());
    EXPECT_EQ(0, leftPresses) << "the box click goes no further";
    wxListItem image;
    // GetItem fills in only what the mask asks for, in the row the id names, so both have to be
    // set before the call.
    image.SetId(2);
    image.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(image);
    EXPECT_EQ(list->GetCheckedImage(), image.GetImage());

    // Ten pixels past the first column is inside "Name". There a click selects the row as usual
    // and leaves its box alone.
    Sonvia::Testing::ClickAt(list, RowPoint(3, list->GetColumnWidth(0) + 10));
    ASSERT_TRUE(RunUntil([this] { return list->IsSelected(3); }));
    EXPECT_EQ(1, leftPresses) << "the parent sees a click in another column";
    EXPECT_FALSE(list->IsItemChecked(3));

    Sonvia::Testing::ClickAt(list, RowPoint(4, list->GetColumnWidth(0) + 10), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(RunUntil([this] { return rightClicked == 4; })) << "the list still reports a right click on a row";
}

TEST_F(ListTest, RowsColumnsAndSelection)
{
    EXPECT_EQ(-1, list->GetInsertIndex(5, 5)) << "empty list";
    // AddColumn returns the index of the new column, which goes straight into the width query.
    EXPECT_EQ(30, list->GetColumnWidth(list->AddColumn(""))) << "an empty header: 30 pixels";
    list->AddColumn("Name");
    Fill(6);

    wxRect first;
    wxRect last;
    list->GetItemRect(0, first);
    list->GetItemRect(5, last);
    // The hit test and drops use the rows' own coordinates.
    const int lastTop = last.GetTop() - first.GetTop();
    // With six rows the insert index is 5 in the upper half of the last row, 6 in its lower half
    // and 7 below the rows. HitTestRow answers -1 for that last place, so a drop there has to go
    // by the insert index.
    EXPECT_EQ(5, list->HitTestRow(5, lastTop + 2));
    EXPECT_EQ(5, list->GetInsertIndex(5, lastTop + 2));
    EXPECT_EQ(6, list->GetInsertIndex(5, lastTop + last.GetHeight() - 2)) << "lower half of the last row";
    EXPECT_EQ(7, list->GetInsertIndex(5, lastTop + last.GetHeight() * 3)) << "below the rows";
    EXPECT_EQ(-1, list->HitTestRow(5, lastTop + last.GetHeight() * 3));

    // Row 5 is selected before row 3, yet GetSelectedItem has to answer 3: the lowest row counts,
    // not the first one selected. The text it brings is that of column 0, which Fill leaves empty.
    list->SelectItem(5);
    list->SelectItem(3);
    Sonvia::UI::Controls::ListItem item;
    ASSERT_TRUE(list->GetSelectedItem(item));
    EXPECT_EQ(3, item.GetId());
    EXPECT_EQ("", item.GetText());
    EXPECT_EQ(2, list->GetSelectedItemCount());

    EXPECT_FALSE(list->IsItemChecked(4)) << "never touched";
    // This list never had its check boxes switched on, so the call must have no effect, and no row
    // may turn up as checked later.
    list->SetItemChecked(4, true);
    EXPECT_FALSE(list->IsItemChecked(4)) << "no check boxes: nothing changes";

    wxArrayString texts;
    texts.Add("a");
    texts.Add("b");
    // The position in the array is the column: "a" goes to column 0 and "b" to column 1.
    list->SetItemTexts(1, texts);
    EXPECT_EQ("b", list->GetItemText(1, 1));
}

TEST_F(ListTest, TheImageListBringsImagesToItsSize)
{
    auto* images = new ImageListControl(16, 16);
    wxImage big = SolidBitmap(32, 32, kRed).ConvertToImage();
    // Add scales the image in place, so a caller who still needs the original size has to pass a
    // copy.
    EXPECT_EQ(0, images->Add(big));
    EXPECT_EQ(wxSize(16, 16), big.GetSize()) << "the caller's image is scaled too";
    int w = 0;
    int h = 0;
    images->GetSize(0, w, h);
    EXPECT_EQ(16, w);
    EXPECT_EQ(16, h);
    list->SetImageList(images);
    list->AddColumn("Name");
    Sonvia::UI::Controls::ListItem item;
    // An image given with an item is appended to the list's images, which makes it number 1 after
    // the red one, scaled from 32 x 32 like it.
    const long row = list->AppendItem(item, SolidBitmap(32, 32, kGreen).ConvertToImage());
    EXPECT_EQ(0, row);
    EXPECT_EQ(2, images->GetImageCount());
    // An empty header without an image is 30 wide; image 1 adds its 16, which makes 46.
    EXPECT_EQ(16 + 30, list->GetColumnWidth(list->AddColumn("", 1))) << "the header image's width counts";
}

// ---- text fields -----------------------------------------------------------------------------

TEST_F(ControlsTest, BlackTextSurvivesAsAlmostBlack)
{
    auto* field = new TextControl(panel, wxID_ANY);
    // The control stores black as (1, 1, 1) and turns it back when asked, so GetTextColour and
    // GetForegroundColour differ here. Callers should compare with GetTextColour.
    field->SetTextColour(*wxBLACK);
    EXPECT_EQ(*wxBLACK, field->GetTextColour());
    EXPECT_EQ(wxColour(1, 1, 1), field->GetForegroundColour());
    // The price of that mapping: a real (1, 1, 1) cannot be told from black and reads back as
    // black.
    field->SetTextColour(wxColour(1, 1, 1));
    EXPECT_EQ(*wxBLACK, field->GetTextColour());
    field->SetTextColour(*wxRED);
    EXPECT_EQ(*wxRED, field->GetTextColour());
    field->SetBitmap(SolidBitmap(4, 4, kRed));
    EXPECT_TRUE(field->GetBitmap().IsOk());
}

// Hands a focus event straight to the control's handlers. The real keyboard focus does not move,
// so the test does not depend on a window manager granting it.
void SendFocus(wxWindow* window, wxEventType type)
{
    wxFocusEvent event(type, window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

TEST_F(ControlsTest, TheSearchBoxHintComesAndGoesWithTheFocus)
{
    auto* box = new Sonvia::UI::Controls::SearchBoxControl(panel, 61);
    // The hint is put into the field as its value, so GetValue alone cannot tell it from typed
    // text; GetHintText answers empty once the text is the user's own.
    box->SetHintText("Search Music");
    EXPECT_EQ("Search Music", box->GetValue());
    EXPECT_EQ("Search Music", box->GetHintText());
    EXPECT_TRUE(texts.empty()) << "showing the hint is no text change";

    SendFocus(box, wxEVT_SET_FOCUS);
    EXPECT_TRUE(box->IsFocused());
    EXPECT_EQ("", box->GetValue());
    EXPECT_EQ(*wxBLACK, box->GetTextColour());
    // Removing the hint does send a text event, unlike showing it, so an owner that filters by the
    // text sees the empty value.
    EXPECT_EQ(1u, texts.size());

    box->SetHintText("Search Music");
    EXPECT_EQ("", box->GetValue()) << "a focused box shows no hint";
    EXPECT_EQ(*wxBLACK, box->GetTextColour());

    // ChangeValue sets the text without a text event, unlike SetValue. Events counted after it
    // therefore come from the control's own actions.
    box->ChangeValue("jazz");
    EXPECT_EQ("", box->GetHintText()) << "the user's own text";
    SendFocus(box, wxEVT_KILL_FOCUS);
    EXPECT_FALSE(box->IsFocused());
    EXPECT_EQ("jazz", box->GetValue());

    texts.clear();
    box->ChangeValue("");
    // The box is empty and loses the focus, so the hint is due to return. The owner must be told
    // of the empty text and must not receive the hint as if it were a search.
    SendFocus(box, wxEVT_KILL_FOCUS);
    ASSERT_EQ(1u, texts.size()) << "losing the focus empty tells the owner once";
    EXPECT_EQ("", texts[0]);
    texts.clear();
    box->Clear();
    EXPECT_EQ(1u, texts.size()) << "Clear on an empty box: exactly one event";
    box->ChangeValue("abc");
    box->Clear();
    // Two in total: one from the Clear on the empty box and one from this Clear, none from
    // ChangeValue.
    EXPECT_EQ(2u, texts.size());
    EXPECT_EQ("", box->GetValue());
}

TEST_F(ControlsTest, TheLinkClicksOnRelease)
{
    auto* link = new HyperTextCtrl(panel, 71, "Get more plug-ins");
    EXPECT_EQ(*wxBLUE, link->GetForegroundColour());
    EXPECT_TRUE(link->GetFont().GetUnderlined());
    // The press alone must send nothing; the button event belongs to the release, as with the
    // picture buttons.
    SendMouse(link, wxEVT_LEFT_DOWN, 2, 2);
    EXPECT_TRUE(buttons.empty());
    SendMouse(link, wxEVT_LEFT_UP, 2, 2);
    EXPECT_EQ(std::vector<int>{71}, buttons);
}

// ---- all of them together --------------------------------------------------------------------

TEST_F(ControlsTest, OneOfEachInAFrame)
{
    const UIResources& look = UIResources::Get();
    auto* bar = new CustomToolBar(panel, wxID_ANY, wxHORIZONTAL);
    bar->SetBackgroundBrush(look.BottomBarBrush);
    // The bar is made as high as its background picture, so that one row of tiles fills it. The
    // minimum width of -1 leaves the width to the sizer.
    const int height = UIResources::BrushHeight(look.BottomBarBrush);
    bar->SetSize(600, height);
    bar->SetMinSize(wxSize(-1, height));
    bar->SetToolTextPosition(512);
    bar->AddTool(1, "Library", look.GetBitmap("music_library_icon.png"), look.GetBitmap("music_library_icon_p.png"));
    bar->AddTool(2, "Home", look.GetBitmap("home.png"), look.GetBitmap("home_p.png"));
    bar->AddLabel(3, "Label on the bar", -1, -1);
    bar->AddSpacer(-1);
    auto* toggle = new PictureToggleControl(bar, 4);
    auto* toggleImages = new ImageListControl(16, 16);
    // The order of adding decides the states: spa1 is state 0 and spa3 is state 2, so over the
    // range 1.0 to 3.0 the value equals the number in the name.
    for (const char* name : {"spa1.png", "spa2.png", "spa3.png"}) {
        wxImage image = look.GetImage(name);
        toggleImages->Add(image);
    }
    toggle->SetImageList(toggleImages);
    toggle->SetRange(1.0, 3.0);
    toggle->SetLabel("Space");
    // The value comes after the images and the range, since its state is worked out from both.
    // Without images, 2.0 would select state 0.
    toggle->SetValue(2.0);
    bar->AddControl(toggle);
    bar->SelectTool(1);
    sizer->Add(bar, 0, wxEXPAND);

    auto* title = new TitleControl(panel);
    title->SetLabel("Untitled");
    sizer->Add(title, 0, wxEXPAND | wxALL, 4);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* label = new LabelControl(panel, wxID_ANY);
    label->SetText("A label");
    row->Add(label, 0, wxALL, 4);
    auto* spin = new AnimateControl(panel, wxID_ANY);
    for (int i = 1; i <= 8; ++i)
        spin->AddFrame(look.GetImage(wxString::Format("spin-small_%d.png", i)));
    spin->Start();
    row->Add(spin, 0, wxALL, 4);
    auto* slider = new SliderControl(panel, 5);
    slider->SetMinSize(wxSize(120, 20));
    slider->SetValue(0.6);
    row->Add(slider, 0, wxALL, 4);
    auto* box = new Sonvia::UI::Controls::SearchBoxControl(panel, 6);
    box->SetMinSize(wxSize(150, -1));
    box->SetHintText("Search");
    row->Add(box, 0, wxALL, 4);
    row->Add(new HyperTextCtrl(panel, 7, "A link"), 0, wxALL, 4);
    row->Add(new GripControl(panel, wxID_ANY), 0, wxALL, 4);
    sizer->Add(row, 0, wxEXPAND);

    auto* track = new TrackControl(panel, 5);
    // 47 is TrackBandHeight, the height the layout is computed for whatever height the control
    // really has.
    track->SetMinSize(wxSize(400, 47));
    track->NormalPicture = look.GetBitmap("match_reflect.png");
    track->SetSongText("Artist - A Song");
    track->SetEchoverseText("A Room");
    sizer->Add(track, 0, wxALL, 4);

    auto* list = new ListViewControl(panel, 0, wxLC_REPORT);
    // The same order as in the list test: check boxes first, then the image list that receives the
    // box pictures.
    list->SetCheckBoxes(true);
    list->SetImageList(new ImageListControl(16, 16));
    list->AddColumn("");
    list->AddColumn("Song Name");
    for (int i = 0; i < 4; ++i) {
        Sonvia::UI::Controls::ListItem item;
        wxArrayString texts;
        texts.Add("");
        texts.Add(wxString::Format("Song %d", i + 1));
        list->AppendItem(item, texts, wxNullBitmap);
    }
    list->SetItemChecked(1, true);
    // Proportion 1 gives the list the height that the rows above leave free.
    sizer->Add(list, 1, wxEXPAND | wxALL, 4);

    Settle();
    // Here the real timer has to fire, as no tick is sent by hand. Waiting for a later frame also
    // gives the controls time to paint before the screenshot.
    EXPECT_TRUE(RunUntil([&] { return spin->GetCurrentFrame() > 0; }, 5000)) << "the animation runs";
    EXPECT_TRUE(Sonvia::Testing::SaveScreenshot(frame, "toolkit_controls.png"));
    spin->Stop();
}

}  // namespace
