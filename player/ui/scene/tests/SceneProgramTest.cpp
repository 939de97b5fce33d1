// The program itself under a private X server: the scene panels are there
// once the main window is up, a real click on "Space" changes the engine's
// room, the add button starts an Echoverse and its Save opens the dialog;
// motion recorded with the scene page's own tools is saved with the
// Echoverse and plays again after it is loaded.
#include "FileSystemPath.h"
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "X11Screen.h"
#include "XvfbServer.h"

#include "FlashVisualizer.h"
#include "FlashWebHost.h"
#include "MainForm.h"
#include "MovieWebView.h"
#include "SonviaApp.h"
#include "TestMedia.h"
#include "WebKitView.h"

#include "FlashControl.h"
#include "api/IMovieVisualizer.h"
#include "SkinManager.h"
#include "SyncManager.h"
#include "services/PathManager.h"
#include "VisualStreamHandler.h"
#include "SkinSourcePanel.h"
#include "ZipContainer.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "manager/PlaylistManager.h"
#include "helpers/Guid.h"
#include "helpers/Utf8Text.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/uiaction.h>
#include <wx/webview.h>
#include <wx/window.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Sonvia::CoreImp;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;
using Sonvia::UI::Controls::FlashVisualizer;

bool Shown(const char* name)
{
    wxWindow* window = wxWindow::FindWindowByName(name);
    return window != nullptr && window->IsShownOnScreen();
}

TEST(ScenePanelsProgram, SpaceChangesTheRoomAndSaveOpensTheDialog)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // Beside other programs: a link port of the system's choice.
    home.SetAppSetting("SceneLinkPort", "0");
    static int roomBefore = 0;
    static bool saveClicked = false;
    ProgramScript script;
    script.Answer(wxID_NO)       // the empty library
        .Answer(wxID_OK)         // no stream to save with the Echoverse
        .Answer(wxID_CANCEL)     // the Save Echoverse dialog
        // The start's Echoverse brings its own room when it comes in: the
        // room is read and changed once it is in.
        .WaitFor("scene up",
                 [](SonviaApp& app) {
                     return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown() &&
                            CoreImp::Get().GetActiveVisualizer() != nullptr && Shown("mSpaceControl") &&
                            !CoreImp::Get().GetSkinManager()->IsLoading();
                 },
                 60000)
        .Then("room before", [](SonviaApp&) { roomBefore = CoreImp::Get().GetEngine()->GetRoomEnvironment(); })
        .Click("mSpaceControl")
        .WaitFor("room changed",
                 [](SonviaApp&) {
                     const int room = CoreImp::Get().GetEngine()->GetRoomEnvironment();
                     return room == roomBefore % 3 + 1;
                 })
        .Click("mAddButton")
        .WaitFor("creating", [](SonviaApp&) { return CoreImp::Get().GetSkinManager()->IsCreating() && Shown("mEditBar"); })
        .Screenshot("scene-panels-creating.png")
        .WaitFor("save tool placed",
                 [](SonviaApp&) {
                     wxWindow* tool = wxWindow::FindWindowByName("mSaveSkinTool");
                     return tool != nullptr && tool->IsShownOnScreen() && tool->IsEnabled() &&
                            tool->GetScreenRect().GetWidth() > 4 && tool->GetScreenRect().GetX() > 0;
                 })
        .Then("watch Save",
              [](SonviaApp&) {
                  // Seen before the panel's own handler, which then runs at once.
                  wxWindow::FindWindowByName("mSkinSourcePanel")
                      ->Bind(
                          wxEVT_MENU,
                          [](wxCommandEvent& event) {
                              saveClicked = true;
                              event.Skip();
                          },
                          Sonvia::UI::SkinSourcePanel::ID_SAVE);
              })
        .Click("mSaveSkinTool")
        .WaitFor("dialog gone", [](SonviaApp&) { return saveClicked && CoreImp::Get().GetEngine()->GetAutoAdvance(); })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const char* step : {"ok scene up", "ok room changed", "ok creating", "ok save tool placed", "ok dialog gone"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    // The note's second line stands on a line of its own.
    EXPECT_TRUE(outcome.HasNote("dialog Save Echoverse: The currently playing song is not an internet stream and cannot "
                                "be shared."))
        << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("dialog Save Echoverse: ")) << outcome.Describe();
}

// ---- the scene page's motion tools ------------------------------------------------------

struct Place {
    double x = 0;
    double y = 0;
};

Sonvia::Services::Engine& Engine()
{
    return *CoreImp::Get().GetEngine();
}

wxWebView* ScenePage()
{
    auto* scene = dynamic_cast<FlashVisualizer*>(CoreImp::Get().GetActiveVisualizer());
    auto* host = scene != nullptr ? dynamic_cast<Sonvia::UI::Controls::FlashWebHost*>(scene->GetHost()) : nullptr;
    return host != nullptr && host->GetView() != nullptr ? host->GetView()->GetView() : nullptr;
}

// The page's answer to a script once it has come; every answer taken asks anew.
std::optional<std::string> AskPage(const std::string& script)
{
    struct Question {
        bool asking = false;
        std::optional<std::string> answer;
    };
    static std::map<std::string, Question> questions;
    Question& question = questions[script];
    if (question.answer) {
        std::optional<std::string> answer = question.answer;
        question.answer.reset();
        return answer;
    }
    if (!question.asking && ScenePage() != nullptr) {
        question.asking = true;
        Sonvia::UI::Controls::WebKitView::Evaluate(ScenePage(), script, std::string(),
                                                   [&question](const Sonvia::UI::Controls::WebKitView::Result& result) {
                                                       question.asking = false;
                                                       question.answer = result.ok ? result.text : std::string();
                                                   });
    }
    return std::nullopt;
}

// The middle of the page's named control on the screen, once the page shows it.
std::optional<wxPoint> ControlOnScreen(const std::string& name)
{
    const std::optional<std::string> box =
        AskPage("(function(){var b=snMovie.controls()['" + name + "'];return b?[b.x,b.y,b.w,b.h].join(' '):'';})()");
    double x = 0, y = 0, w = 0, h = 0;
    if (!box || std::sscanf(box->c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h) != 4)
        return std::nullopt;
    return ScenePage()->ClientToScreen(wxPoint(static_cast<int>(x + w / 2), static_cast<int>(y + h / 2)));
}

// The room as the page lays it out: a square above its 28-pixel bar.
struct Room {
    double left = 0;
    double top = 0;
    double side = 1;

    static Room OfPage()
    {
        const wxSize size = ScenePage()->GetClientSize();
        Room room;
        room.side = std::min(size.x, size.y - 28) - 16;
        room.left = (size.x - room.side) / 2;
        room.top = (size.y - 28 - room.side) / 2;
        return room;
    }
    wxPoint OnScreen(const Place& place) const
    {
        return ScenePage()->ClientToScreen(wxPoint(static_cast<int>(std::lround(left + place.x * side)),
                                                   static_cast<int>(std::lround(top + place.y * side))));
    }
    Place InRoom(const wxPoint& screen) const
    {
        const wxPoint client = ScenePage()->ScreenToClient(screen);
        return {(client.x - left) / side, (client.y - top) / side};
    }
};

double Distance(const Place& a, const Place& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// How far the place lies from the path.
double DistanceToPath(const Place& place, const std::vector<Place>& path)
{
    double nearest = 1e9;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Place& a = path[i];
        const Place& b = path[i + 1];
        const double length = Distance(a, b);
        double t = length > 0 ? ((place.x - a.x) * (b.x - a.x) + (place.y - a.y) * (b.y - a.y)) / (length * length) : 0;
        t = std::max(0.0, std::min(1.0, t));
        nearest = std::min(nearest, Distance(place, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}));
    }
    return nearest;
}

std::vector<Place> ReadPlaces(const std::filesystem::path& file)
{
    std::vector<Place> places;
    std::ifstream in(file);
    Place place;
    while (in >> place.x >> place.y)
        places.push_back(place);
    return places;
}

// The samples of one motion entry of a saved package.
std::vector<Place> MotionEntry(const std::wstring& package, const std::wstring& entry)
{
    Sonvia::IO::ZipContainer container;
    container.Open(package);
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
        if (name != entry)
            continue;
        std::string bytes;
        char buffer[4096];
        wxInputStream* in = container.GetInputStream();
        while (!container.Eof()) {
            in->Read(buffer, sizeof buffer);
            bytes.append(buffer, in->LastRead());
        }
        // A count, then every x, then every y: 32-bit little-endian words.
        const auto word = [&bytes](size_t index) {
            wxUint32 value = 0;
            for (int i = 3; i >= 0; --i)
                value = value << 8 | static_cast<unsigned char>(bytes[index * 4 + static_cast<size_t>(i)]);
            return value;
        };
        const auto number = [&word](size_t index) {
            const wxUint32 bits = word(index);
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return static_cast<double>(value);
        };
        const size_t count = bytes.size() >= 4 ? word(0) : 0;
        if (bytes.size() < 4 * (1 + 2 * count))
            return {};
        std::vector<Place> samples(count);
        for (size_t i = 0; i < count; ++i)
            samples[i] = {number(1 + i), number(1 + count + i)};
        return samples;
    }
    return {};
}

TEST(ScenePanelsProgram, MotionRecordedWithTheScenesOwnToolsIsSavedAndPlaysAgain)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetAppSetting("SceneLinkPort", "0");
    home.SetEnvironment("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    static std::string song;
    static std::filesystem::path record;
    song = (home.Root() / "song.wav").string();
    record = home.Root() / "recorded.txt";
    ASSERT_EQ("", sonvia::input::test::WriteWav(song, sonvia::input::test::MakeSignal(44100 * 30, 2), 2, 44100));

    // What the steps share, in the program's process.
    static std::optional<wxPoint> control;
    static Room room;
    static Place start;
    static int pressedAt = 0;
    static std::vector<Place> dragged;
    static std::wstring saved;
    static std::vector<Place> followed;
    static int displayFlag = 0;
    // A click on the control the last check found.
    const auto clickControl = [](SonviaApp&) {
        wxUIActionSimulator hand;
        hand.MouseMove(*control);
        hand.MouseClick();
    };
    const auto controlShown = [](const char* name) {
        return [name](SonviaApp&) { return (control = ControlOnScreen(name)).has_value(); };
    };

    ProgramScript script;
    script.Answer(wxID_NO)  // the empty library
        .WaitFor("scene connected",
                 [](SonviaApp& app) {
                     auto* scene = dynamic_cast<FlashVisualizer*>(CoreImp::Get().GetActiveVisualizer());
                     return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown() && scene != nullptr &&
                            scene->GetLink().IsConnected();
                 },
                 60000)
        .Then("song played", [](SonviaApp&) { Engine().LoadFile(Sonvia::Helpers::FromUtf8(song)); })
        .WaitFor("playing", [](SonviaApp&) { return Engine().IsPlaying() && Engine().GetCurrentTime() > 0; }, 30000)
        .Click("mAddButton")
        .WaitFor("creating", [](SonviaApp&) { return CoreImp::Get().GetSkinManager()->IsCreating() && Shown("mMovesTool"); })
        // Moves opens the page's motion menu; recording goes on, and the menu closes again.
        .Click("mMovesTool")
        .WaitFor("motion menu shown", controlShown("record"), 30000)
        .Screenshot("scene-motion-menu.png")
        .Then("record clicked", clickControl)
        .WaitFor("record mode on", [](SonviaApp&) { return Engine().GetRecordMode(); }, 30000)
        .Click("mMovesTool")
        .WaitFor("motion menu closed",
                 [](SonviaApp&) {
                     const std::optional<std::string> shown = AskPage("String(snMovie.scene.showMotionProps)");
                     return shown && *shown == "0";
                 },
                 30000)
        // Sound 1 is dragged for two seconds of the song.
        .WaitFor("sound 1 found",
                 [](SonviaApp&) {
                     const std::optional<std::string> place =
                         AskPage("snMovie.scene.sounds[0].x + ' ' + snMovie.scene.sounds[0].y");
                     return place && std::sscanf(place->c_str(), "%lf %lf", &start.x, &start.y) == 2;
                 },
                 30000)
        .Then("sound 1 pressed",
              [](SonviaApp&) {
                  room = Room::OfPage();
                  wxUIActionSimulator hand;
                  hand.MouseMove(room.OnScreen(start));
                  hand.MouseDown();
                  pressedAt = Engine().GetCurrentTime();
                  dragged = {start};
              })
        .WaitFor("dragged for two seconds",
                 [](SonviaApp&) {
                     // Along an arc to the other side of the room, by the song's time.
                     const double done = std::min(1.0, (Engine().GetCurrentTime() - pressedAt) / 2000.0);
                     const Place end{0.8, 0.75};
                     const Place towards{start.x + done * (end.x - start.x),
                                         start.y + done * (end.y - start.y) - 0.15 * std::sin(done * M_PI)};
                     const wxPoint screen = room.OnScreen(towards);
                     const Place there = room.InRoom(screen);
                     if (dragged.empty() || Distance(dragged.back(), there) > 0.004) {
                         wxUIActionSimulator().MouseMove(screen);
                         dragged.push_back(there);
                     }
                     return done >= 1.0;
                 },
                 30000)
        // The page passes the hand's places on as it gets to them: a release
        // before the last one reached the engine would end the path short.
        .WaitFor("the hand's last place recorded",
                 [](SonviaApp&) {
                     const float* x = nullptr;
                     const float* y = nullptr;
                     int count = 0;
                     Engine().GetSourceTranslationData(0, 0, &x, &y, &count);
                     return count > 0 && Distance({x[count - 1], y[count - 1]}, dragged.back()) < 0.02;
                 },
                 30000)
        .Then("sound 1 released",
              [](SonviaApp&) {
                  wxUIActionSimulator().MouseUp();
                  std::ofstream out(record);
                  for (const Place& place : dragged)
                      out << place.x << ' ' << place.y << '\n';
              })
        .WaitFor("motion recorded",
                 [](SonviaApp&) {
                     const float* x = nullptr;
                     const float* y = nullptr;
                     int count = 0;
                     Engine().GetSourceTranslationData(0, 0, &x, &y, &count);
                     return count > 20 && !Engine().GetRecordMotion(2);
                 },
                 30000)
        .Click("mMovesTool")
        .WaitFor("motion menu shown again", controlShown("record"), 30000)
        .Then("record clicked again", clickControl)
        .WaitFor("record mode off", [](SonviaApp&) { return !Engine().GetRecordMode(); }, 30000)
        .Then("saved",
              [](SonviaApp&) {
                  Sonvia::Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
                  Sonvia::Guid guid;
                  guid.Generate();
                  skins->GetCurrentManifest()->properties[L"name"] = L"Moves";
                  skins->GetCurrentManifest()->properties[L"uuid"] = guid.GetText();
                  saved = L"moves";
                  skins->SaveSkin(saved, false);
                  std::ofstream(record, std::ios::app) << "# " << Sonvia::Helpers::ToUtf8(saved) << '\n';
              })
        // Loaded again and played from the start, the sound moves along the path.
        .Then("reloaded and played",
              [](SonviaApp&) {
                  Engine().Stop();
                  std::wstring path = saved;
                  CoreImp::Get().GetSkinManager()->LoadSkin(path, false, false);
                  Engine().LoadFile(Sonvia::Helpers::FromUtf8(song));
              })
        .WaitFor("the page shows the sound on the path",
                 [](SonviaApp&) {
                     const std::optional<std::string> place =
                         AskPage("snMovie.scene.sounds[0].x + ' ' + snMovie.scene.sounds[0].y");
                     Place shown;
                     if (place && std::sscanf(place->c_str(), "%lf %lf", &shown.x, &shown.y) == 2 &&
                         DistanceToPath(shown, dragged) < 0.03 &&
                         (followed.empty() || Distance(followed.back(), shown) > 0.05))
                         followed.push_back(shown);
                     // Both ends of the path and somewhere between.
                     bool first = false;
                     bool last = false;
                     for (const Place& seen : followed) {
                         first = first || Distance(seen, dragged.front()) < 0.1;
                         last = last || Distance(seen, dragged.back()) < 0.1;
                     }
                     return first && last && followed.size() >= 3;
                 },
                 30000)
        .Screenshot("scene-motion-played.png")
        // A double click on the scene reaches the scene panel.
        .Then("room double-clicked",
              [](SonviaApp&) {
                  displayFlag = CoreImp::Get().GetTaskManager()->GetDisplayFlag();
                  wxUIActionSimulator hand;
                  hand.MouseMove(Room::OfPage().OnScreen({0.97, 0.97}));
                  hand.MouseDblClick();
              })
        .WaitFor("display flag toggled",
                 [](SonviaApp&) { return CoreImp::Get().GetTaskManager()->GetDisplayFlag() != displayFlag; })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(240000);
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const char* step :
         {"ok scene connected", "ok playing", "ok creating", "ok motion menu shown", "ok record mode on",
          "ok motion menu closed", "ok sound 1 found", "ok dragged for two seconds",
          "ok the hand's last place recorded", "ok motion recorded",
          "ok motion menu shown again", "ok record mode off", "ok the page shows the sound on the path",
          "ok display flag toggled"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();

    // The package holds the path the hand took for sound 1 (the song's first channel).
    const std::vector<Place> path = ReadPlaces(record);
    std::ifstream marks(record);
    std::string line;
    std::string package;
    while (std::getline(marks, line)) {
        if (line.rfind("# ", 0) == 0)
            package = line.substr(2);
    }
    ASSERT_GE(path.size(), 5u);
    ASSERT_FALSE(package.empty()) << outcome.Describe();
    const std::vector<Place> samples = MotionEntry(Sonvia::Helpers::FromUtf8(package), L"motion/file0chan0trans.xybin");
    ASSERT_GT(samples.size(), 20u) << "two seconds of samples";
    for (const Place& sample : samples)
        EXPECT_LT(DistanceToPath(sample, path), 0.03) << sample.x << "," << sample.y;
    EXPECT_LT(Distance(samples.back(), path.back()), 0.05);
    EXPECT_GT(Distance(samples.front(), samples.back()), 0.3) << "the samples go somewhere";
}

// ---- the scene's picture in a saved Echoverse --------------------------------------------

// What the page's room showed last: the item's location and how it was shown.
std::optional<std::string> RoomShows()
{
    return AskPage("(function(){var d=snMovie.drawn.item;return d?d.path+' | '+d.shown:'nothing';})()");
}

// Whether the room shows the picture at the location, drawn.
// The room shows the item at `location` as `how` ("picture", "not found", ...).
bool RoomShowsAs(const std::wstring& location, const std::string& how)
{
    const std::optional<std::string> shown = RoomShows();
    return shown && *shown == Sonvia::Helpers::ToUtf8(location) + " | " + how;
}

bool RoomShowsPicture(const std::wstring& location)
{
    return RoomShowsAs(location, "picture");
}

bool SceneConnected(SonviaApp& app)
{
    auto* scene = dynamic_cast<FlashVisualizer*>(CoreImp::Get().GetActiveVisualizer());
    return app.GetMainForm() != nullptr && app.GetMainForm()->IsShown() && scene != nullptr &&
           scene->GetLink().IsConnected();
}

// A picture as a PNG file the test writes itself: the toolkit would name
// the file through its own conversion of the text.
void WritePng(const wxImage& image, const std::filesystem::path& file)
{
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Where the runs of a test leave notes for the next run and for the test.
std::filesystem::path shared;

std::string Note(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

// The scene page's description answer as an earlier page gave it.
std::string oldAnswer;

void OldAnswer(const std::string& description)
{
    oldAnswer = description;
    std::string quoted;
    for (const char c : description)
        quoted += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    Sonvia::UI::Controls::WebKitView::Evaluate(
        ScenePage(), "window.webkit.messageHandlers.snLink.postMessage('GetMovieDescrip,0," + quoted + "')",
        std::string(), Sonvia::UI::Controls::WebKitView::Done());
}

bool OldAnswerTaken(SonviaApp&)
{
    return CoreImp::Get().GetActiveVisualizer()->GetMovieDescription() == Sonvia::Helpers::FromUtf8(oldAnswer);
}

// Saves the current Echoverse under a new name and notes where.
void SaveAs(const std::wstring& name)
{
    Sonvia::Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    Sonvia::Guid guid;
    guid.Generate();
    skins->GetCurrentManifest()->properties[L"name"] = name;
    skins->GetCurrentManifest()->properties[L"uuid"] = guid.GetText();
    std::wstring path = name;
    skins->SaveSkin(path, false);
    std::ofstream(shared / (sonvia::PathBytes(name) + ".txt")) << Sonvia::Helpers::ToUtf8(path);
}

// Loads the package at `path` (UTF-8) and asks the scene to describe itself
// once it is in.
void LoadAndDescribe(const std::string& path)
{
    std::wstring location = Sonvia::Helpers::FromUtf8(path);
    CoreImp::Get().GetSkinManager()->LoadSkin(location, false, false, [](bool) {
        if (Sonvia::API::IMovieVisualizer* scene = CoreImp::Get().GetActiveVisualizer())
            scene->RequestMovieDescription();
    });
}

// The room shows no picture, and the scene's description names none.
bool BareRoomDescribed(SonviaApp&)
{
    return RoomShows() == std::optional<std::string>("nothing") &&
           CoreImp::Get().GetActiveVisualizer()->GetMovieDescription().empty();
}

// The picture the user put in during the second start.
std::wstring putIn;

TEST(ScenePanelsProgram, APictureSavedWithAnEchoverseIsShownWhenItLoadsInANewStart)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetAppSetting("SceneLinkPort", "0");
    home.SetEnvironment("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    shared = home.Root();
    static std::wstring picture;

    ProgramScript first;
    first.Answer(wxID_NO)  // the empty library
        .WaitFor("scene connected", SceneConnected, 60000)
        .Then("picture added",
              [](SonviaApp&) {
                  // As the scene's "Add picture..." does with the file the user chose.
                  wxImage image(64, 48);
                  image.SetRGB(wxRect(0, 0, 64, 48), 200, 40, 40);
                  const std::filesystem::path file = shared / "chosen.png";
                  WritePng(image, file);
                  const std::wstring copy = CoreImp::Get().GetSyncManager()->DownloadVisualFile(
                      sonvia::FromPath(file), Sonvia::Services::SyncManager::LocalSource::Allowed);
                  picture = sonvia::FromPath(sonvia::ToPath(copy).filename());
                  std::ofstream(shared / "picture.txt") << Sonvia::Helpers::ToUtf8(picture);
              })
        .WaitFor("the room shows the picture",
                 [](SonviaApp&) { return RoomShowsPicture(picture); },
                 30000)
        // As Save does: the scene describes itself, then the Echoverse is written.
        .Then("description asked for", [](SonviaApp&) { CoreImp::Get().GetActiveVisualizer()->RequestMovieDescription(); })
        .WaitFor("description come",
                 [](SonviaApp&) { return !CoreImp::Get().GetActiveVisualizer()->GetMovieDescription().empty(); })
        .Then("saved", [](SonviaApp&) { SaveAs(L"with-picture"); })
        .Close();
    const ProgramOutcome made = ChildProgram(home, first).Run(180000);
    ASSERT_TRUE(made.finished) << made.Describe();
    for (const char* step : {"ok scene connected", "ok the room shows the picture", "ok description come", "done saved"})
        ASSERT_TRUE(made.HasNote(step)) << step << "\n" << made.Describe();
    const std::string name = Note(home.Root() / "picture.txt");
    const std::string package = Note(home.Root() / "with-picture.txt");
    ASSERT_FALSE(name.empty());
    ASSERT_FALSE(package.empty());

    ProgramScript second;
    second.WaitFor("scene connected again", SceneConnected, 60000)
        // The page has tried the picture before its Echoverse put it in place
        // (as when a load replaces the files the page is reading): the load
        // that brings it shows it all the same.
        .Then("the picture shown before it is there",
              [](SonviaApp&) {
                  picture = Sonvia::Helpers::FromUtf8(Note(shared / "picture.txt"));
                  CoreImp::Get().GetActiveVisualizer()->InitMovie(picture);
              })
        .WaitFor("the room says it is not found",
                 [](SonviaApp&) { return RoomShowsAs(picture, "not found"); })
        .Then("loaded",
              [](SonviaApp&) {
                  std::wstring path = Sonvia::Helpers::FromUtf8(Note(shared / "with-picture.txt"));
                  CoreImp::Get().GetSkinManager()->LoadSkin(path, false, false);
              })
        .WaitFor("the room shows the saved picture",
                 [](SonviaApp&) { return RoomShowsPicture(picture); },
                 30000)
        .Screenshot("scene-saved-picture.png")
        // Packages an earlier scene page wrote hold a sentence where the
        // location belongs: the picture it names is shown, and a sentence
        // naming none shows nothing new, without an error.
        .Then("an earlier page's answer naming the picture",
              [](SonviaApp&) { OldAnswer("SONVIA scene with 2 sounds, showing " + Sonvia::Helpers::ToUtf8(picture)); })
        .WaitFor("answer taken", OldAnswerTaken)
        .Then("saved with it", [](SonviaApp&) { SaveAs(L"naming-picture"); })
        .Then("an earlier page's answer naming nothing", [](SonviaApp&) { OldAnswer("SONVIA scene with 1 sound"); })
        .WaitFor("that answer taken", OldAnswerTaken)
        .Then("saved with that", [](SonviaApp&) { SaveAs(L"naming-none"); })
        .Then("default loaded",
              [](SonviaApp&) {
                  std::wstring path = CoreImp::Get().GetSkinManager()->GetDefaultSkin();
                  CoreImp::Get().GetSkinManager()->LoadSkin(path, false, false);
              })
        .WaitFor("the room shows the default's scene",
                 [](SonviaApp&) { return RoomShowsPicture(L"room.png"); },
                 30000)
        .Then("sentence naming the picture loaded",
              [](SonviaApp&) {
                  std::wstring path = Sonvia::Helpers::FromUtf8(Note(shared / "naming-picture.txt"));
                  CoreImp::Get().GetSkinManager()->LoadSkin(path, false, false);
              })
        .WaitFor("the room shows the named picture",
                 [](SonviaApp&) { return RoomShowsPicture(picture); },
                 30000)
        // An Echoverse whose first scene names no file shows its own bare
        // room, and a Save describes that room, not the picture before.
        .Then("sentence naming nothing loaded", [](SonviaApp&) { LoadAndDescribe(Note(shared / "naming-none.txt")); })
        .WaitFor("its room shows nothing and says so", BareRoomDescribed, 30000)
        .Then("saved as it shows", [](SonviaApp&) { SaveAs(L"bare"); })
        .Then("the picture's Echoverse loaded again",
              [](SonviaApp&) { LoadAndDescribe(Note(shared / "with-picture.txt")); })
        .WaitFor("the room shows the saved picture again",
                 [](SonviaApp&) { return RoomShowsPicture(picture); },
                 30000)
        .Then("a picture put in",
              [](SonviaApp&) {
                  const std::wstring copy = CoreImp::Get().GetSyncManager()->DownloadVisualFile(
                      sonvia::FromPath(shared / "chosen.png"), Sonvia::Services::SyncManager::LocalSource::Allowed);
                  putIn = sonvia::FromPath(sonvia::ToPath(copy).filename());
              })
        .WaitFor("the room shows the picture put in", [](SonviaApp&) { return RoomShowsPicture(putIn); }, 30000)
        .Then("the bare save loaded", [](SonviaApp&) { LoadAndDescribe(Note(shared / "bare.txt")); })
        .WaitFor("its room shows nothing either", BareRoomDescribed, 30000)
        .Then("the picture's Echoverse loaded once more",
              [](SonviaApp&) { LoadAndDescribe(Note(shared / "with-picture.txt")); })
        .WaitFor("the picture shown once more", [](SonviaApp&) { return RoomShowsPicture(picture); }, 30000)
        .Then("an Echoverse without movie keys loaded",
              [](SonviaApp&) {
                  const Sonvia::Services::PathManager* paths = CoreImp::Get().GetPathManager();
                  LoadAndDescribe(Sonvia::Helpers::ToUtf8(paths->GetApplicationDataFolder() + L"/" +
                                                          Sonvia::Services::SkinManager::SceneTemplateFile));
              })
        .WaitFor("its room shows nothing too", BareRoomDescribed, 30000)
        // A picture put into that bare room and saved is the room the saved
        // Echoverse opens with.
        .Then("a picture put into the bare room",
              [](SonviaApp&) {
                  const std::wstring copy = CoreImp::Get().GetSyncManager()->DownloadVisualFile(
                      sonvia::FromPath(shared / "chosen.png"), Sonvia::Services::SyncManager::LocalSource::Allowed);
                  putIn = sonvia::FromPath(sonvia::ToPath(copy).filename());
                  CoreImp::Get().GetActiveVisualizer()->RequestMovieDescription();
              })
        .WaitFor("the bare room shows it and says so",
                 [](SonviaApp&) {
                     return RoomShowsPicture(putIn) &&
                            !CoreImp::Get().GetActiveVisualizer()->GetMovieDescription().empty();
                 },
                 30000)
        .Then("saved with the picture put in", [](SonviaApp&) { SaveAs(L"bare-with-picture"); })
        .Then("the bare room loaded again", [](SonviaApp&) {
            const Sonvia::Services::PathManager* paths = CoreImp::Get().GetPathManager();
            LoadAndDescribe(Sonvia::Helpers::ToUtf8(paths->GetApplicationDataFolder() + L"/" +
                                                    Sonvia::Services::SkinManager::SceneTemplateFile));
        })
        .WaitFor("the bare room shows nothing again", BareRoomDescribed, 30000)
        .Then("the save loaded", [](SonviaApp&) { LoadAndDescribe(Note(shared / "bare-with-picture.txt")); })
        .WaitFor("it opens with the picture put in", [](SonviaApp&) { return RoomShowsPicture(putIn); }, 30000)
        .Close();
    const ProgramOutcome loaded = ChildProgram(home, second).Run(180000);
    ASSERT_TRUE(loaded.finished) << loaded.Describe();
    EXPECT_EQ(0, loaded.exitCode) << loaded.Describe();
    for (const char* step : {"ok the room says it is not found", "ok the room shows the saved picture",
                             "ok the room shows the default's scene", "ok the room shows the named picture",
                             "ok its room shows nothing and says so", "ok the room shows the picture put in",
                             "ok its room shows nothing either", "ok its room shows nothing too",
                             "ok the bare room shows it and says so", "ok the bare room shows nothing again",
                             "ok it opens with the picture put in"})
        EXPECT_TRUE(loaded.HasNote(step)) << step << "\n" << loaded.Describe();
    // Only the picture tried before its Echoverse was there was not loaded.
    // (A box's text is noted line by line.)
    std::vector<std::string> notLoaded;
    for (std::size_t i = 0; i < loaded.notes.size(); ++i)
        if (loaded.notes[i].find("could not be loaded") != std::string::npos)
            notLoaded.push_back(loaded.notes[i] + (i + 1 < loaded.notes.size() ? loaded.notes[i + 1] : ""));
    EXPECT_EQ(std::vector<std::string>{"dialog SONVIA Message: Error: Picture could not be loaded," + name},
              notLoaded);
}

// ---- pictures of the same name in different Echoverses -----------------------------------

// The colours of the pictures; the page shades a picture it shows.
enum Channel { Red, Green, Blue };

// The share (in hundredths) of points on a grid over the room where that
// colour is clearly the strongest on the screen.
int RoomShare(Channel channel)
{
    const Room room = Room::OfPage();
    const wxPoint from = room.OnScreen({0, 0});
    const wxPoint to = room.OnScreen({1, 1});
    const wxImage shown = Sonvia::Testing::X11Screen().Capture(from.x, from.y, to.x - from.x, to.y - from.y);
    if (!shown.IsOk())
        return 0;
    int strongest = 0;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            const int x = (2 * column + 1) * shown.GetWidth() / 20;
            const int y = (2 * row + 1) * shown.GetHeight() / 20;
            const int colours[] = {shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y)};
            if (colours[channel] > colours[(channel + 1) % 3] + 30 && colours[channel] > colours[(channel + 2) % 3] + 30)
                ++strongest;
        }
    }
    return strongest;
}

// The default Echoverse's room saved again with its "room.png" in a colour.
void SavedWithRoomIn(Channel channel, const std::wstring& name)
{
    wxImage image(64, 64);
    image.SetRGB(wxRect(0, 0, 64, 64), channel == Red ? 210 : 40, channel == Green ? 200 : 40, channel == Blue ? 210 : 40);
    WritePng(image, sonvia::ToPath(CoreImp::Get().GetPathManager()->GetVisualFolder() + L"/room.png"));
    SaveAs(name);
}

ProgramScript& LoadAndSee(ProgramScript& script, const std::string& name, Channel colour)
{
    return script
        .Then(name + " loaded",
              [name](SonviaApp&) {
                  std::wstring path = Sonvia::Helpers::FromUtf8(Note(shared / (name + ".txt")));
                  CoreImp::Get().GetSkinManager()->LoadSkin(path, false, false);
              })
        .WaitFor("the room shows " + name,
                 [colour](SonviaApp&) { return RoomShowsPicture(L"room.png") && RoomShare(colour) > 60; }, 30000);
}

// Echoverses whose pictures have one name ("room.png", as the default
// Echoverse's) each show their own picture when they are loaded one after
// the other, the same one again too.
TEST(ScenePanelsProgram, EchoversesWhosePicturesShareANameEachShowTheirOwn)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetAppSetting("SceneLinkPort", "0");
    home.SetEnvironment("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    shared = home.Root();
    ProgramScript script;
    script.Answer(wxID_NO)  // the empty library
        .WaitFor("scene connected", SceneConnected, 60000)
        .WaitFor("the room shows the default's picture",
                 [](SonviaApp&) { return RoomShowsPicture(L"room.png") && RoomShare(Red) == 0 && RoomShare(Green) == 0; },
                 30000)
        // As Save does: the scene describes itself, then the Echoverse is written.
        .Then("description asked for", [](SonviaApp&) { CoreImp::Get().GetActiveVisualizer()->RequestMovieDescription(); })
        .WaitFor("description come",
                 [](SonviaApp&) { return CoreImp::Get().GetActiveVisualizer()->GetMovieDescription() == L"room.png"; })
        .Then("red and green saved",
              [](SonviaApp&) {
                  SavedWithRoomIn(Red, L"red");
                  SavedWithRoomIn(Green, L"green");
              });
    LoadAndSee(script, "red", Red);
    LoadAndSee(script, "green", Green);
    LoadAndSee(script, "red", Red).Screenshot("scene-own-room-picture.png").Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("timeout")) << outcome.Describe();
    for (const char* step : {"ok the room shows the default's picture", "ok the room shows red", "ok the room shows green"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
}

// ---- the scene's own Play ------------------------------------------------------------------

// A real click on the page's named control, once the page shows it and its
// play switch says the song plays (1) or not (0).
ProgramScript& ClickPagePlay(ProgramScript& script, const std::string& name, const char* playing)
{
    static std::optional<wxPoint> at;
    return script
        .WaitFor(name + " shown",
                 [playing](SonviaApp&) {
                     const std::optional<std::string> play = AskPage("String(snMovie.scene.play)");
                     if (!play || *play != playing)
                         return false;
                     return (at = ControlOnScreen("play")).has_value();
                 },
                 30000)
        .Then(name,
              [](SonviaApp&) {
                  wxUIActionSimulator hand;
                  hand.MouseMove(*at);
                  hand.MouseClick();
              });
}

TEST(ScenePanelsProgram, TheScenesPlayPlaysTheCurrentEntryWhenNothingPlaysAsThePlayBarDoes)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetAppSetting("SceneLinkPort", "0");
    home.SetEnvironment("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    home.WriteNullOutputOptions();
    static std::string song;
    song = (home.Root() / "song.wav").string();
    ASSERT_EQ("", sonvia::input::test::WriteWav(song, sonvia::input::test::MakeSignal(44100 * 30, 2), 2, 44100));

    ProgramScript script;
    script.WaitFor("scene connected", SceneConnected, 60000)
        .Then("song in the library",
              [](SonviaApp&) {
                  auto& playlists = *CoreImp::Get().GetPlaylistManager();
                  playlists.SetActivePlaylist(-2);
                  playlists.AddLocations(-2, {Sonvia::Helpers::FromUtf8(song)}, true);
              })
        .WaitFor("song listed", [](SonviaApp&) { return CoreImp::Get().GetPlaylistManager()->GetVisibleItemCount() == 1; });
    // Nothing loaded yet: the scene's Play starts the song as the play bar's would.
    ClickPagePlay(script, "scene's Play", "0")
        .WaitFor("playing", [](SonviaApp&) { return Engine().IsPlaying() && Engine().GetCurrentTime() > 0; }, 30000);
    ClickPagePlay(script, "scene's Stop", "1")
        .WaitFor("stopped", [](SonviaApp&) { return !Engine().IsPlaying(); }, 30000);
    ClickPagePlay(script, "scene's Play after its Stop", "0")
        .WaitFor("playing again", [](SonviaApp&) { return Engine().IsPlaying() && Engine().GetCurrentTime() > 0; }, 30000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    for (const char* step : {"ok song listed", "ok playing", "ok stopped", "ok playing again"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    for (const std::string& note : outcome.notes)
        EXPECT_EQ(std::string::npos, note.find("An error occurred")) << note;
}

TEST(ScenePanelsProgram, ALinkPortAnotherProgramHoldsGivesWayAndTheSceneStillConnects)
{
    // Another program listens on the port the settings give the link.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(0, ::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::listen(holder, 1));
    ASSERT_EQ(0, ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size));
    static int held = 0;
    held = ntohs(address.sin_port);

    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetAppSetting("SceneLinkPort", std::to_string(held));
    ProgramScript script;
    script.Answer(wxID_NO)  // the empty library
        .WaitFor("the scene page connected on another port",
                 [](SonviaApp&) {
                     auto* scene = dynamic_cast<Sonvia::UI::Controls::FlashControl*>(
                         CoreImp::Get().GetActiveVisualizer());
                     return scene != nullptr && scene->GetLinkPort() > 0 && scene->GetLinkPort() != held &&
                            scene->GetLink().IsConnected();
                 },
                 60000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    ::close(holder);
    EXPECT_TRUE(outcome.HasNote("ok the scene page connected on another port")) << outcome.Describe();
    EXPECT_NE(std::string::npos, outcome.log.find("port " + std::to_string(held) + " is in use by another program"))
        << outcome.log;
    for (const std::string& note : outcome.notes)
        EXPECT_EQ(std::string::npos, note.find("The scene cannot be shown")) << note;
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

}  // namespace
