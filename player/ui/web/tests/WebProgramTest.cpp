// The program itself under a private X server: its scene shows the scene page
// with the movie player found, the page follows what the program sends, and
// the user's drag in the page moves the engine's listener; offline, the Help
// pages and the Web task show the program's own pages.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "X11Screen.h"
#include "XvfbServer.h"

#include "support/FakeOnlineService.h"
#include "TestMedia.h"

#include "BrowserControl.h"
#include "BrowserPanel.h"
#include "AdvertPanel.h"
#include "BrowserTask.h"
#include "LeechPanel.h"
#include "LibraryPanel.h"
#include "LibraryTask.h"
#include "ListViewControl.h"
#include "LocalSkinPanel.h"
#include "NavigationPanel.h"
#include "TextControl.h"
#include "SkinViewControl.h"
#include "SongView.h"
#include "FlashVisualizer.h"
#include "FlashWebHost.h"
#include "MainForm.h"
#include "MovieWebView.h"
#include "SonviaApp.h"
#include "WebKitEventArgs.h"
#include "WebKitView.h"

#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "services/ActionManager.h"
#include "engine/Engine.h"
#include "engine/MotionEventArgs.h"
#include "Library.h"
#include "LibrarySession.h"
#include "SkinManager.h"
#include "errors/Exception.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/mstream.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <gtk/gtk.h>
#include <unistd.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace {

using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;
using Sonvia::UI::Controls::FlashVisualizer;
using Sonvia::UI::Controls::FlashWebHost;
using Sonvia::UI::Panels::NavigationPanel;

Sonvia::Services::TaskManager* Tasks()
{
    return Sonvia::CoreImp::Get().GetTaskManager();
}

// The web task's navigation panel, once the task has made its view.
NavigationPanel* WebView()
{
    // Gives null while the task has no view, or when either object is of another type, so a wait
    // can poll it. Steps that use the result unchecked must come after a wait that has seen it
    // non-null.
    auto* web = dynamic_cast<Sonvia::UI::Panels::BrowserTask*>(Tasks()->FindTask(0));
    return web != nullptr ? dynamic_cast<NavigationPanel*>(web->GetBrowserView()) : nullptr;
}

FlashVisualizer* Scene()
{
    // Null when no visualizer is active or the active one is of another type, since dynamic_cast
    // passes a null pointer through.
    return dynamic_cast<FlashVisualizer*>(Sonvia::CoreImp::Get().GetActiveVisualizer());
}

wxWebView* ScenePage()
{
    // Walks from the visualizer to its host, to the host's view and to the wxWebView inside, and
    // gives null as soon as one link is not there yet. Covering, dragging and capturing use the
    // result unchecked, so they belong after a wait in which the page has already answered a
    // script.
    FlashVisualizer* scene = Scene();
    auto* host = scene != nullptr ? dynamic_cast<FlashWebHost*>(scene->GetHost()) : nullptr;
    return host != nullptr && host->GetView() != nullptr ? host->GetView()->GetView() : nullptr;
}

// Whether the scene page answers the script with the text, asked again until it does.
bool PageSays(const std::string& script, const std::string& text)
{
    // Evaluate answers later through its callback, so the call that asks returns false and a later
    // poll finds the answer here. With "String(window.snFramesDrawn)" the stored answer may first
    // be "undefined"; that does not match "1", so the script is asked again. Once an answer
    // matches, it stays and the page is not asked again, so a script and text pair suits a state
    // that is waited for once.
    static std::map<std::string, std::string> answers;
    static std::set<std::string> asking;
    if (answers[script] == text)
        return true;
    // Allows one open question per script. Without the set, each poll before the answer would send
    // the same script again; the callback takes the script out so that the next poll may repeat
    // it.
    if (asking.count(script) == 0 && ScenePage() != nullptr) {
        asking.insert(script);
        Sonvia::UI::Controls::WebKitView::Evaluate(ScenePage(), script, std::string(),
                                                   [script](const Sonvia::UI::Controls::WebKitView::Result& result) {
                                                       answers[script] = result.text;
                                                       asking.erase(script);
                                                   });
    }
    return false;
}

// What is wrong with the thumbnail of the Echoverse saved from the scene.
std::string thumbnailFault = "not checked";
// A red dialog over most of the scene.
wxDialog* cover = nullptr;
// Set by the cover's paint handler. Show returns before the dialog has been painted, so the waits
// look at this flag instead of taking the call for the result.
bool coverPainted = false;

void CoverTheScene()
{
    wxWebView* page = ScenePage();
    // Kept in a file-level pointer because the paint handler captures nothing and because a later
    // step has to hide and destroy the same dialog.
    cover = new wxDialog(Sonvia::UI::MainForm::GetInstance(), wxID_ANY, "cover");
    cover->Bind(wxEVT_PAINT, [](wxPaintEvent&) {
        wxPaintDC dc(cover);
        // Plain red, so that SavedThumbnailFault can tell the dialog's pixels from the scene's by
        // colour.
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
        coverPainted = true;
    });
    // Leaves a margin of 20 pixels on each side: a page of 500 by 400 gets a dialog of 460 by 360.
    // The position is in screen coordinates, as a top-level window needs.
    cover->SetSize(wxRect(page->GetScreenPosition() + wxPoint(20, 20), page->GetSize() - wxSize(40, 40)));
    cover->Show();
}

// Whether the scene page's view has drawn all of itself since this was last
// cleared.
bool sceneDrawnWhole = false;

gboolean SceneDrawn(GtkWidget* view, cairo_t* cr, gpointer)
{
    // Compares the clip of this draw with the widget's whole allocation. A repaint of just an
    // exposed corner, say 60 by 60, has a smaller clip and leaves the flag alone; an empty clip
    // makes the GDK call return false.
    GdkRectangle clip;
    if (gdk_cairo_get_clip_rectangle(cr, &clip) && clip.width >= gtk_widget_get_allocated_width(view) &&
        clip.height >= gtk_widget_get_allocated_height(view))
        sceneDrawnWhole = true;
    // FALSE lets the signal go on to the other handlers, so the view still draws itself; TRUE
    // would stop it here.
    return FALSE;
}

// The scene page's area as the X server shows it.
wxImage SceneOnScreen()
{
    // Reads the screen rather than the widget, so a window standing over the page is in the
    // picture too. The waits for the cover to appear and to go depend on that.
    const wxRect area = ScenePage()->GetScreenRect();
    return Sonvia::Testing::X11Screen().Capture(area.x, area.y, area.width, area.height);
}

// The share of pixels (in hundredths) that differ clearly between two
// pictures of one size; 100 when they cannot be compared.
int PercentChanged(const wxImage& before, const wxImage& after)
{
    // The 100 makes a failed capture look like a complete change. Neither the wait for a small
    // change (over 0 and under 20) nor the one for no change (exactly 0) can then pass by mistake.
    if (!before.IsOk() || !after.IsOk() || before.GetSize() != after.GetSize())
        return 100;
    long changed = 0;
    const long all = static_cast<long>(before.GetWidth()) * before.GetHeight();
    const unsigned char* a = before.GetData();
    const unsigned char* b = after.GetData();
    for (long i = 0; i < all; ++i) {
        // Adds up the differences of the three colour channels. A shift of 20 in each gives 60 and
        // does not count, 21 in each gives 63 and does; white turning to plain red gives 510.
        if (std::abs(a[3 * i] - b[3 * i]) + std::abs(a[3 * i + 1] - b[3 * i + 1]) + std::abs(a[3 * i + 2] - b[3 * i + 2]) > 60)
            ++changed;
    }
    // The division rounds down: 3600 changed pixels of 120000 give 3, but 500 of 120000 give 0. A
    // result of 0 therefore means less than one pixel in a hundred, not two equal pictures.
    return static_cast<int>(changed * 100 / std::max(1L, all));
}

// The scene's picture from just before the small cover is made. It is the reference both for
// seeing the cover arrive and for seeing the page come back.
wxImage sceneUncovered;

// The scene shows the engine's listener, and shows it again whenever the
// engine tells of a move (those of the Echoverses loaded at start come late
// under load): a place given to the scene alone would not stay. So the
// listener goes to (0.25, 0.75) in the engine, which takes it on its
// parameter thread, and once it is there the engine's word of a move is
// given as the engine gives it.
void PlaceTheListener()
{
    Sonvia::CoreImp::Get().GetEngine()->TranslateListener(0.25f, 0.75f);
}

bool TheEngineHoldsTheListener()
{
    float x = 0;
    float y = 0;
    Sonvia::CoreImp::Get().GetEngine()->GetListenerPosition(&x, &y);
    // Comparing floats with == works here because 0.25 and 0.75 have exact binary forms. Other
    // places, such as 0.3 compared with a double literal, would not match.
    return x == 0.25f && y == 0.75f;
}

void TellTheListenersMove()
{
    Sonvia::Services::MotionEventArgs moved(0, -1.0f, -1.0f, -1.0f);
    Sonvia::CoreImp::Get().GetEngine()->TranslationUpdate.Fire(&moved, true);
}

// A drag of the listener from where the page draws it (0.25, 0.75) to the right.
void DragTheListener()
{
    wxWebView* page = ScenePage();
    const wxSize size = page->GetClientSize();
    const int bar = 28;
    // The room is the largest square above a bar of 28 pixels, less 16, and centred there. For a
    // client area of 600 by 428 the side is min(600, 400) - 16 = 384 and the room starts at (108,
    // 8), so the listener at (0.25, 0.75) is grabbed at (204, 296). If the page's layout changes,
    // these numbers must follow, or the press misses the listener.
    const int side = std::min(size.x, size.y - bar) - 16;
    const wxPoint room((size.x - side) / 2, (size.y - bar - side) / 2);
    const wxPoint from =
        page->ClientToScreen(wxPoint(room.x + static_cast<int>(0.25 * side), room.y + static_cast<int>(0.75 * side)));
    wxUIActionSimulator hand;
    hand.MouseMove(from);
    hand.MouseDown();
    // Five moves of a tenth of the side carry the listener by half a room, from 0.25 to 0.75. With
    // a side of 384 the last one is 5 * 384 / 10 = 192 pixels to the right. Multiplying before
    // dividing keeps the rounding of one step from adding up over the others.
    for (int step = 1; step <= 5; ++step)
        hand.MouseMove(from.x + step * side / 10, from.y);
    hand.MouseUp();
}

// Saves the scene as an Echoverse and looks at the thumbnail its library row
// got: empty when it shows a picture, else what is wrong with it.
std::string SavedThumbnailFault()
{
    auto* skins = Sonvia::CoreImp::Get().GetSkinManager();
    auto* library = Sonvia::CoreImp::Get().GetLibrary();
    if (skins == nullptr || library == nullptr)
        return "no Echoverse manager or library";
    std::wstring path = L"thumbnail-check";
    try {
        skins->SaveSkin(path, false);
    } catch (const Sonvia::Exception& error) {
        // A refused save comes back as text instead of leaving this function as an exception, so
        // the calling step still gets to destroy the cover and to print the reason.
        return "not saved: " + error.GetMessageUtf8();
    }
    std::wstring name;
    std::wstring author;
    std::vector<unsigned char> bytes;
    {
        // The session lives in a block of its own, around the one read from the library, and is
        // over before the picture is decoded and written out.
        Sonvia::Services::LibrarySession session(*library);
        library->GetSkinSummary(path, name, author, bytes);
    }
    // LoadFile can decode a JPEG only with its handler registered. The handler is looked up first
    // so that it is not added twice; wxImage owns it from then on.
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image;
    // An empty thumbnail and one that is not a readable JPEG end in the same fault. The checks
    // below need a decoded image, so this return has to come first.
    if (bytes.empty() || !image.LoadFile(in, wxBITMAP_TYPE_JPEG))
        return "no thumbnail in the library row";
    image.SaveFile(Sonvia::Testing::ArtifactPath("web-program-thumbnail.png").string(), wxBITMAP_TYPE_PNG);
    // The limits start at the wrong ends, so the first pixel sets both. Brightness is the mean of
    // the three channels: plain red counts as 255 / 3 = 85, and a picture filled with it has a
    // spread of 0.
    int darkest = 255;
    int brightest = 0;
    int red = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int r = image.GetRed(x, y);
            const int g = image.GetGreen(x, y);
            const int b = image.GetBlue(x, y);
            darkest = std::min(darkest, (r + g + b) / 3);
            brightest = std::max(brightest, (r + g + b) / 3);
            // The limits leave room for the colour shifts of JPEG around the dialog's (255, 0, 0).
            // In a thumbnail of 100 by 100, more than 1000 such pixels are taken for the dialog.
            if (r > 200 && g < 60 && b < 60)
                ++red;
        }
    }
    // The room, the listener and the sounds: far more than one shade.
    if (brightest - darkest < 60)
        return "a thumbnail of one shade, " + std::to_string(darkest) + " to " + std::to_string(brightest);
    // A red sound is a small dot; the dialog that stood over the scene is not.
    if (red > image.GetWidth() * image.GetHeight() / 10)
        return "the dialog over the scene is in the thumbnail (" + std::to_string(red) + " red pixels)";
    return std::string();
}

// The steps build on each other: the listener has to be drawn at (0.25, 0.75) before the drag,
// which presses at that very place, and the options have to be gone before the thumbnail is saved.
// After the run, the notes are looked up as "ok " and the step's name, so a renamed step must be
// renamed in the list at the end as well.
TEST(WebProgram, TheSceneShowsThePageAndTheUsersDragMovesTheEngine)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    sonvia::test::FakeOnlineService service;
    service.addFile("/info/advert",
                    "<html><head><title>Advert</title></head>"
                    "<body style='background:#123;color:#fff'>Advert of the service</body></html>",
                    "text/html");
    for (const auto& [key, value] : service.addressSettings())
        home.SetAppSetting(key, value);
    // Set after the service's own address settings, so this value stands even if they hold the
    // same key.
    home.SetAppSetting("AdvertUrl", service.url("/info/advert"));
    home.SetAppSetting("SceneLinkPort", "0");
    home.SetEnvironment("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    ProgramScript script;
    script.WaitFor("window", [](SonviaApp& app) { return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown(); })
        .WaitFor("scene connected", [](SonviaApp&) { return Scene() != nullptr && Scene()->GetLink().IsConnected(); },
                 60000)
        .Then("listener placed", [](SonviaApp&) { PlaceTheListener(); })
        .WaitFor("engine holds the listener", [](SonviaApp&) { return TheEngineHoldsTheListener(); }, 10000)
        .Then("listener's move told", [](SonviaApp&) { TellTheListenersMove(); })
        .WaitFor("page shows the listener",
                 [](SonviaApp&) { return PageSays("String(snMovie.scene.listener.x)", "0.25"); }, 30000)
        .Screenshot("web-program-scene.png")
        // As the program saves: the scene's options hidden, then the save
        // dialog over the scene until it hides itself for the picture.
        .Then("options hidden and scene covered",
              [](SonviaApp&) {
                  // The options are switched off before the cover goes up, and the next wait asks
                  // the page itself whether its controls are gone. Saving without that wait could
                  // catch a page that has not yet handled the change.
                  Scene()->SetShowOptions(0);
                  CoverTheScene();
              })
        .WaitFor("page without options",
                 [](SonviaApp&) { return PageSays("String(Object.keys(snMovie.controls()).length)", "0"); }, 10000)
        .Then("frames asked for",
              [](SonviaApp&) {
                  // Counts three animation frames and then sets a mark: n becomes 1 and 2, each
                  // asking for another frame, and at 3 snFramesDrawn is set. It runs after the
                  // controls have gone, so the mark stands for frames begun without them. The
                  // empty Done is enough, because the mark is read through PageSays.
                  Sonvia::UI::Controls::WebKitView::Evaluate(
                      ScenePage(),
                      "(function(){var n=0;function f(){if(++n<3)requestAnimationFrame(f);else window.snFramesDrawn=1;}"
                      "requestAnimationFrame(f);})()",
                      std::string(), Sonvia::UI::Controls::WebKitView::Done());
              })
        .WaitFor("page drawn without options and cover shown",
                 [](SonviaApp&) { return coverPainted && PageSays("String(window.snFramesDrawn)", "1"); }, 10000)
        .Then("thumbnail checked",
              [](SonviaApp&) {
                  // Hiding and saving share one step, so the save begins without a wait for the
                  // uncovered area to be painted again. A thumbnail with the dialog's red in it is
                  // what SavedThumbnailFault then reports.
                  cover->Hide();
                  thumbnailFault = SavedThumbnailFault();
                  // The wait that follows can only tell that the fault is not empty, so its text
                  // is written to standard error here.
                  if (!thumbnailFault.empty())
                      std::cerr << "thumbnail: " << thumbnailFault << "\n";
                  cover->Destroy();
              })
        .WaitFor("thumbnail shows the scene", [](SonviaApp&) { return thumbnailFault.empty(); }, 1000)
        .Then("drag", [](SonviaApp&) { DragTheListener(); })
        .WaitFor("engine's listener moved",
                 [](SonviaApp&) {
                     // The drag aims at 0.75 and starts at 0.25. Asking for more than 0.6 proves
                     // the move and leaves room for pixel rounding; polling is needed because the
                     // move reaches the engine some time after the mouse button is released.
                     float x = 0;
                     float y = 0;
                     Sonvia::CoreImp::Get().GetEngine()->GetListenerPosition(&x, &y);
                     return x > 0.6f;
                 },
                 30000)
        // The advert's page loads on its own: it has come once its title shows.
        .WaitFor("advert shown",
                 [](SonviaApp&) {
                     auto* advert = dynamic_cast<Sonvia::UI::Panels::BrowserPanel*>(
                         Sonvia::UI::MainForm::GetInstance()->GetPanels().advert);
                     return advert != nullptr && advert->GetBrowser() != nullptr &&
                            advert->GetBrowser()->GetPageTitle() == L"Advert";
                 },
                 30000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    // An assertion, because the exit code and notes of a run that did not finish would say little.
    // The description is attached to each check, so a failure shows what the program went through.
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const char* step : {"ok window", "ok scene connected", "ok engine holds the listener",
                             "ok page shows the listener", "ok thumbnail shows the scene",
                             "ok engine's listener moved", "ok advert shown"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_NE(std::string::npos, outcome.standardOutput.find("Found: SONVIA scene player")) << outcome.Describe();
    EXPECT_EQ(std::string::npos, outcome.Describe().find("Flash Player is not installed")) << outcome.Describe();
    // Exactly one request: none would mean that the page came from elsewhere, and two that the
    // panel had loaded it again.
    EXPECT_EQ(1u, service.requestCount("/info/advert")) << "the advert panel shows the service's page";
}

// The found-music pane in the program: the home page's two MP3 links are
// listed, an activated row plays, and My Echoverses lists the built-in
// default.
TEST(WebProgram, TheHomePagesStreamsAreListedAndPlayAndMyEchoversesShowsTheDefault)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    sonvia::test::FakeOnlineService service;
    // The process id in the name keeps test runs side by side from writing the same file. The file
    // is just a way to get the encoded bytes: it is removed once read, and the service is given
    // the contents.
    const std::string mp3Path = (std::filesystem::temp_directory_path() / ("found-" + std::to_string(getpid()) + ".mp3")).string();
    ASSERT_EQ("", sonvia::input::test::WriteMp3(mp3Path, sonvia::input::test::MakeSignal(44100 * 30, 2), 2, 44100));
    const std::vector<unsigned char> mp3 = sonvia::input::test::ReadBytes(mp3Path);
    std::filesystem::remove(mp3Path);
    service.addFile("/music/first.mp3", std::string(mp3.begin(), mp3.end()), "audio/mpeg");
    service.addFile("/music/second.mp3", std::string(mp3.begin(), mp3.end()), "audio/mpeg");
    // Whole addresses: links from the site's root are made absolute without
    // the page's port.
    service.addFile("/found/page.html",
                    "<html><head><title>Found</title></head><body><a href='" + service.url("/music/first.mp3") +
                        "'>First</a> <a href='" + service.url("/music/second.mp3") + "'>Second</a></body></html>",
                    "text/html");
    for (const auto& [key, value] : service.addressSettings())
        home.SetAppSetting(key, value);
    // Comes after the service's own settings, so the found page wins as the home page. The keys
    // set below it get addresses under "/none/", for example "/none/AdvertUrl", where this test
    // adds no file.
    home.SetAppSetting("HomeUrl", service.url("/found/page.html"));
    // Nothing is asked of outside hosts.
    for (const char* key : {"AdvertUrl", "MediaXmlUrl", "OnlineFoldersUrl", "OnlineMediaUrl"})
        home.SetAppSetting(key, service.url(std::string("/none/") + key));
    home.SetAppSetting("SceneLinkPort", "0");
    home.SetEnvironment("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    ProgramScript script;
    script.WaitFor("window", [](SonviaApp& app) { return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown(); })
        .Then("web task shown", [](SonviaApp&) { Tasks()->SetTaskVisibleById(0, true, 0); })
        .WaitFor("two streams listed",
                 [](SonviaApp&) {
                     // The view is null until the task has made it, and the list fills once the
                     // page has been read, so both are polled. The count is compared with exactly
                     // 2, so a link listed twice would fail the step.
                     NavigationPanel* web = WebView();
                     return web != nullptr && web->GetFoundMusicPane()->GetSongView()->GetList()->GetItemCount() == 2;
                 },
                 60000)
        .Screenshot("web-program-found-music.png")
        .Then("row activated",
              [](SonviaApp&) {
                  // Sends the list the event that a double click or Enter causes, without
                  // depending on where the row is drawn. Indexes start at 0, so 1 is the second
                  // row, and the check at the end looks for a request for second.mp3.
                  auto* list = WebView()->GetFoundMusicPane()->GetSongView()->GetList();
                  wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
                  event.m_itemIndex = 1;
                  event.SetEventObject(list);
                  list->GetEventHandler()->ProcessEvent(event);
              })
        .WaitFor("engine playing", [](SonviaApp&) { return Sonvia::CoreImp::Get().GetEngine()->IsPlaying(); }, 30000)
        .Then("library shown", [](SonviaApp&) { Tasks()->SetTaskVisibleById(1, true, 0); })
        .WaitFor("default listed",
                 [](SonviaApp&) {
                     auto* library = dynamic_cast<Sonvia::UI::Panels::LibraryTask*>(Tasks()->FindTask(1));
                     auto* skins = Sonvia::CoreImp::Get().GetSkinManager();
                     // The task's panel and the default Echoverse may not be there at the first
                     // polls. Returning false asks again later, where going on would use a null
                     // pointer or search for an empty location.
                     if (library == nullptr || library->GetPanel() == nullptr || skins == nullptr ||
                         skins->GetDefaultSkin().empty())
                         return false;
                     auto* grid = library->GetPanel()->GetSkinLibrary()->GetGrid();
                     return grid->FindItemByLocation(skins->GetDefaultSkin()) >= 0;
                 },
                 30000)
        .Screenshot("web-program-my-echoverses.png")
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(240000);
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const char* step : {"ok window", "ok two streams listed", "ok engine playing", "ok default listed"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_GE(service.requestCount("/music/second.mp3"), 1u);
}

Sonvia::UI::Panels::AdvertPanel* Advert()
{
    // Reads the main form's panels, so it belongs in steps after the window has come. The result
    // is null if the panel there is of another type.
    return dynamic_cast<Sonvia::UI::Panels::AdvertPanel*>(Sonvia::UI::MainForm::GetInstance()->GetPanels().advert);
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    // The length is checked first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending. For "/advert.html", 12 characters, and an address of 30, the
    // comparison starts at 18. An empty ending matches every text.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), std::wstring::npos, end) == 0;
}

// The pages a web view's control finished loading, in order.
class FinishedPages : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        // Events with other arguments, another kind or another code are passed over, so the list
        // holds finished loads alone.
        auto* event = dynamic_cast<Sonvia::UI::Controls::WebKitEventArgs*>(args);
        if (event != nullptr && event->kind == Sonvia::UI::Controls::WebKitEventArgs::Kind::State && event->code == 16)
            pages.push_back(event->url);
        return 0;
    }
    SONVIA_RESERVED_SLOTS

    bool Last(const std::wstring& end) const { return !pages.empty() && EndsWith(pages.back(), end); }
    // Grows until a test clears it. Clearing before a page is asked for is what makes Last speak
    // of the new load and not of an earlier one that ended the same way.
    std::vector<std::wstring> pages;
};

// Offline (the online service cannot be reached): each page of the Help
// menu shows the advert panel's own offline page at once, also when its
// address would never answer.
TEST(WebProgram, TheHelpPagesOfflineShowTheProgramsOwnOfflinePage)
{
    // A server that takes connections and never answers them.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The braces leave the port at 0, so bind takes a free one from the system. getsockname reads
    // it back into the same structure, and ntohs turns it into the host's byte order for the
    // address text.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(0, ::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // There is no accept anywhere: the kernel completes the connections that wait in the queue, so
    // a client connects, sends its request and gets no reply. That is the slow case; a closed port
    // would be refused at once.
    ASSERT_EQ(0, ::listen(silent, 16));
    ASSERT_EQ(0, ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size));
    const std::string help = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/help/";

    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetAppSetting("SceneLinkPort", "0");
    home.SetAppSetting("GettingStartedUrl", help + "start");
    home.SetAppSetting("FAQUrl", help + "faq");
    home.SetAppSetting("FeedbackUrl", help + "feedback");
    home.SetEnvironment("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    // Static because the steps capture nothing, and because the browser is given this object's
    // address and may call it for as long as the program runs.
    static FinishedPages events;
    ProgramScript script;
    script.WaitFor("window", [](SonviaApp& app) { return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown(); })
        // The panel's first page (offline: its own) has come.
        .WaitFor("the advert at rest",
                 [](SonviaApp&) {
                     // Waits for the panel's own first load to be over. It ends in the same
                     // advert.html as the Help pages, so a late finish would otherwise be taken
                     // for the answer to the first menu entry.
                     auto* view = dynamic_cast<wxWebView*>(Advert()->GetBrowser()->GetBackend().GetWindow());
                     return view != nullptr && !view->IsBusy() &&
                            EndsWith(view->GetCurrentURL().ToStdWstring(), L"/advert.html");
                 },
                 60000)
        .Then("advert watched", [](SonviaApp&) { Advert()->GetBrowser()->WebKitEvent.Subscribe(&events); });
    // Adds a pair of steps for each of the three entries: one that clears the list and runs the
    // action, one that waits for the offline page. The page pointer is captured by value and
    // points to a string literal, so it is still valid when the step runs.
    for (const char* page : {"Getting Started Guide", "Frequently Asked Questions", "Send Feedback"}) {
        script
            .Then(std::string("asked for ") + page,
                  [page](SonviaApp&) {
                      events.pages.clear();
                      // As the Help menu does.
                      for (Sonvia::API::IActionGroup* group : Sonvia::CoreImp::Get().GetActionManager()->GetGroups()) {
                          char name[256] = {};
                          group->GetName(name);
                          // The group's name is part of the loop's condition, so groups other than
                          // "Help" get no round at all. The action is found by its text but run by
                          // its id, so the texts here must match the menu's exactly.
                          for (int i = 0; std::string(name) == "Help" && i < group->GetCount(); ++i) {
                              char text[256] = {};
                              if (std::string(group->GetAction(i)->GetText(text)) == page)
                                  group->Execute(group->GetAction(i)->GetId());
                          }
                      }
                  })
            .WaitFor(std::string("the offline page for ") + page,
                     [](SonviaApp&) { return events.Last(L"/advert.html"); },
                     30000);
    }
    script.Close();
    // The silent socket stays open until Run has returned. Closed earlier, it would have the Help
    // addresses refused at once, and the case of a server that does not answer would go untried.
    const ProgramOutcome outcome = ChildProgram(home, script).Run(240000);
    ::close(silent);
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const char* step : {"ok the offline page for Getting Started Guide",
                             "ok the offline page for Frequently Asked Questions", "ok the offline page for Send Feedback"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
}

// The program's own pages in the Web task (here the offline page) show
// the site's address in the address field.
TEST(WebProgram, TheAddressFieldShowsTheSiteOnTheProgramsOwnPages)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetAppSetting("SceneLinkPort", "0");
    home.SetEnvironment("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    static std::filesystem::path record;
    // Assigned apart from the declaration, because a static's initializer runs only once while
    // each run of the test has a home folder of its own.
    record = home.Root() / "web.txt";
    static FinishedPages events;
    ProgramScript script;
    script.WaitFor("window", [](SonviaApp& app) { return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown(); })
        .Then("web task shown", [](SonviaApp&) { Tasks()->SetTaskVisibleById(0, true, 0); })
        .WaitFor("web view made", [](SonviaApp&) { return WebView() != nullptr; }, 30000)
        .Then("web watched", [](SonviaApp&) { WebView()->GetBrowser()->WebKitEvent.Subscribe(&events); })
        .Then("home asked for", [](SonviaApp&) {
            // Goes through the panel's event handler as a press of its home button would. The
            // events were subscribed to in the step before, so the load this starts cannot finish
            // unseen.
            wxCommandEvent home(wxEVT_MENU, NavigationPanel::HomeToolId);
            WebView()->GetEventHandler()->ProcessEvent(home);
        })
        .WaitFor("the offline page shown",
                 [](SonviaApp&) { return events.Last(L"/noconnection.html"); },
                 60000)
        .Then("address noted",
              [](SonviaApp&) {
                  // The file carries the field's text from the step to the checks after the run.
                  // The stream is a temporary, so it is closed, and the text written out, at the
                  // end of this statement.
                  std::ofstream(record) << WebView()->GetAddressField()->GetValue().ToStdString();
              })
        .Screenshot("web-program-address-offline.png")
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(240000);
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    // An assertion, since the address is noted only after this page has been shown; without it
    // there would be nothing sensible to compare.
    ASSERT_TRUE(outcome.HasNote("ok the offline page shown")) << outcome.Describe();
    // The harness's service domain.
    std::ifstream in(record);
    std::string shown;
    std::getline(in, shown);
    EXPECT_EQ("https://www.127.0.0.1", shown);
}

// A dialog closing over a corner of the scene: the X server exposes only
// that corner, and the whole page is drawn again, as it was before.
TEST(WebProgram, TheScenePageIsDrawnAgainWhenADialogOverItCloses)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetAppSetting("SceneLinkPort", "0");
    ProgramScript script;
    script.WaitFor("window", [](SonviaApp& app) { return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown(); })
        .WaitFor("scene connected", [](SonviaApp&) { return Scene() != nullptr && Scene()->GetLink().IsConnected(); },
                 60000)
        .Then("listener placed", [](SonviaApp&) { PlaceTheListener(); })
        .WaitFor("engine holds the listener", [](SonviaApp&) { return TheEngineHoldsTheListener(); }, 10000)
        .Then("listener's move told", [](SonviaApp&) { TellTheListenersMove(); })
        .WaitFor("page shows the listener",
                 [](SonviaApp&) { return PageSays("String(snMovie.scene.listener.x)", "0.25"); }, 30000)
        .Then("frames asked for",
              [](SonviaApp&) {
                  // The same count of three frames as for the thumbnail, started once the page
                  // holds the listener at its place. The reference picture is taken after the
                  // mark, so it does not catch the page before that change is drawn.
                  Sonvia::UI::Controls::WebKitView::Evaluate(
                      ScenePage(),
                      "(function(){var n=0;function f(){if(++n<3)requestAnimationFrame(f);else window.snFramesDrawn=1;}"
                      "requestAnimationFrame(f);})()",
                      std::string(), Sonvia::UI::Controls::WebKitView::Done());
              })
        .WaitFor("page drawn", [](SonviaApp&) { return PageSays("String(window.snFramesDrawn)", "1"); }, 10000)
        .Then("corner covered",
              [](SonviaApp&) {
                  // The order matters: the picture is taken while nothing covers the page, and
                  // only then is the dialog made. Taken later, it could hold the dialog's red, and
                  // the page would never look as before again.
                  sceneUncovered = SceneOnScreen();
                  g_signal_connect(Sonvia::UI::Controls::WebKitView::Native(ScenePage()), "draw",
                                   G_CALLBACK(&SceneDrawn), nullptr);
                  // Without a border the dialog covers just the area it is given, 60 by 60 pixels
                  // set 10 in from the page's corner, so closing it exposes that small part alone.
                  cover = new wxDialog(Sonvia::UI::MainForm::GetInstance(), wxID_ANY, "cover", wxDefaultPosition,
                                       wxDefaultSize, wxBORDER_NONE);
                  cover->Bind(wxEVT_PAINT, [](wxPaintEvent&) {
                      wxPaintDC dc(cover);
                      dc.SetBackground(*wxRED_BRUSH);
                      dc.Clear();
                      coverPainted = true;
                  });
                  cover->SetSize(wxRect(ScenePage()->GetScreenPosition() + wxPoint(10, 10), wxSize(60, 60)));
                  cover->Show();
              })
        .WaitFor("cover on screen",
                 [](SonviaApp&) {
                     // Above 0 shows that the cover has reached the screen, below 20 that the rest
                     // of the page still stands. On a page of 400 by 300 the cover's 3600 of
                     // 120000 pixels give 3, while a failed capture gives 100 and is turned down.
                     const int changed = PercentChanged(sceneUncovered, SceneOnScreen());
                     return coverPainted && changed > 0 && changed < 20;
                 })
        .Then("cover closed",
              [](SonviaApp&) {
                  // Cleared before the dialog goes, so that a full draw from the time it was up
                  // does not count. The two waits that follow are both needed: the flag shows that
                  // the view drew its whole area, the comparison that the result on screen is the
                  // old picture.
                  sceneDrawnWhole = false;
                  cover->Destroy();
              })
        .WaitFor("whole page drawn again", [](SonviaApp&) { return sceneDrawnWhole; })
        .WaitFor("page on screen as before", [](SonviaApp&) { return PercentChanged(sceneUncovered, SceneOnScreen()) == 0; })
        .Screenshot("web-program-scene-after-dialog.png")
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const char* step : {"ok page drawn", "ok cover on screen", "ok whole page drawn again", "ok page on screen as before"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
}

}  // namespace
