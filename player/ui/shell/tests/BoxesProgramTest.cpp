// The program's message boxes and dialogs with the whole program in a forked
// child under the private X server: a close (SIGTERM, as a user closing the
// window, or the user's close box or Ctrl+Q) while a box is up, wherever the
// box came from, ends the program cleanly with its library whole; and boxes
// come one at a time, in order.
#include "BoxText.h"
#include "FileSystemPath.h"
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestData.h"
#include "ProgramTestMain.h"
#include "X11Screen.h"
#include "XvfbServer.h"

#include "LibraryPanel.h"
#include "FolderChoiceDialog.h"
#include "ImportOptions.h"
#include "ListViewControl.h"
#include "MainForm.h"
#include "MainPanel.h"
#include "OpenDialogs.h"
#include "OptionsDlg.h"
#include "PictureControl.h"
#include "SongView.h"
#include "SonviaApp.h"
#include "ToolPanel.h"

#include "LogLineText.h"
#include "SkinManager.h"
#include "api/IMovieVisualizer.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;
using Sonvia::Testing::Rows;
using Sonvia::Testing::WriteSong;

namespace {

// An M3U list of the lines given.
fs::path WriteList(const fs::path& path, const std::vector<std::string>& lines)
{
    std::ofstream list(path);
    for (const std::string& line : lines)
        list << line << "\n";
    return path;
}

std::vector<std::string> Songs(const ProgramHome& home)
{
    return Rows(home.UserData() / "SONVIA.db", "SELECT LOCATION FROM SONG ORDER BY LOCATION");
}

// A shown top-level dialog of that title, modal.
wxDialog* ModalDialogTitled(const wxString& title)
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog != nullptr && dialog->GetTitle() == title && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

// The real program handing its arguments to the running one (started from
// the script, inside the child; it ends by itself once it has handed over).
void StartAgainWith(const ProgramHome& home, std::vector<std::string> arguments)
{
    static std::unique_ptr<Sonvia::Testing::ProgramProcess> second;
    second = std::make_unique<Sonvia::Testing::ProgramProcess>(SONVIA_PROGRAM, std::move(arguments), home);
    second->SetOutputPrefix("second-");
    second->Start();
}

bool NoteBefore(const ProgramOutcome& outcome, const std::string& first, const std::string& second)
{
    const auto a = std::find(outcome.notes.begin(), outcome.notes.end(), first);
    const auto b = std::find(outcome.notes.begin(), outcome.notes.end(), second);
    return a != outcome.notes.end() && b != outcome.notes.end() && a < b;
}

// ---- a close while a box is up ----------------------------------------------------------

// A home whose library holds one song, from a start that opened it.
struct PlayerHome {
    ProgramHome home{Sonvia::Testing::ProgramXvfb().Display()};
    fs::path music = home.Root() / "home" / "Music";
    std::string song;

    PlayerHome()
    {
        home.WriteNullOutputOptions();
        song = WriteSong(music / "kept.wav", 20, 1);
        ProgramScript script;
        script.Answer(wxID_NO).WaitFor("started", &MainWindowUp, 60000).Close();
        const ProgramOutcome first = ChildProgram(home, script, {song}).Run(120000);
        EXPECT_EQ(0, first.exitCode) << first.Describe();
    }
};

struct CloseCase {
    std::string name;
    // The title of the box the close comes during.
    std::string title;
    // Prepares the home; the start's arguments; steps that bring the box up.
    std::function<std::vector<std::string>(PlayerHome& player, ProgramScript& script)> arrange;
};

TEST(BoxesProgram, ASigtermWhileABoxIsUpEndsTheProgramWithStatusZeroAndTheLibraryWhole)
{
    PlayerHome player;
    ProgramHome& home = player.home;
    const std::vector<std::string> before = Songs(home);
    ASSERT_EQ(std::vector<std::string>{player.song}, before);

    const std::vector<CloseCase> cases = {
        {"a start-up message: the default Echoverse cannot be read", "SONVIA Message",
         [](PlayerHome& p, ProgramScript&) {
             const fs::path skin =
                 p.home.UserData() / "skins" / sonvia::PathBytes(Sonvia::Services::SkinManager::DefaultSkinFile);
             std::string bytes = Sonvia::Testing::ReadFileText(skin);
             EXPECT_GT(bytes.size(), 64u) << skin;
             std::mt19937 random(7);
             for (size_t i = 4; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(random());
             std::ofstream(skin, std::ios::binary | std::ios::trunc) << bytes;
             return std::vector<std::string>{};
         }},
        {"an opened list's skipped entry", "SONVIA Message",
         [](PlayerHome& p, ProgramScript&) {
             return std::vector<std::string>{
                 WriteList(p.music / "opened.m3u", {p.song, (p.music / "gone.wav").string()}).string()};
         }},
        {"a handed-over list's skipped entry", "SONVIA Message",
         [](PlayerHome& p, ProgramScript& script) {
             const std::string list =
                 WriteList(p.music / "handed.m3u", {p.song, (p.music / "gone.wav").string()}).string();
             ProgramHome* home = &p.home;
             script.WaitFor("started", &MainWindowUp, 60000).Then("start again", [home, list](SonviaApp&) {
                 StartAgainWith(*home, {list});
             });
             return std::vector<std::string>{};
         }},
        {"a menu command's dialog: Help, About", "SONVIA",
         [](PlayerHome&, ProgramScript& script) {
             script.WaitFor("started", &MainWindowUp, 60000).Then("About", [](SonviaApp& app) {
                 wxMenuBar* bar = app.GetMainForm()->GetMenuBar();
                 wxMenu* help = bar->GetMenu(static_cast<size_t>(bar->FindMenu("Help")));
                 wxQueueEvent(help, new wxCommandEvent(wxEVT_MENU, help->FindItem("About SONVIA")));
             });
             return std::vector<std::string>{};
         }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramScript script;
        script.SignalDuringDialogs(c.title, SIGTERM);
        const std::vector<std::string> arguments = c.arrange(player, script);
        script.WaitFor("the program ends", [](SonviaApp&) { return false; }, 60000);
        const ProgramOutcome outcome = ChildProgram(home, script, arguments).Run(120000);
        EXPECT_TRUE(outcome.HasNote("shown " + c.title)) << outcome.Describe();
        EXPECT_TRUE(outcome.HasNote("signal " + std::to_string(SIGTERM))) << outcome.Describe();
        EXPECT_TRUE(outcome.finished) << outcome.Describe();
        EXPECT_TRUE(outcome.exited) << outcome.Describe();
        EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
        EXPECT_FALSE(outcome.HasNoteStartingWith("stacked")) << outcome.Describe();
        EXPECT_EQ(std::vector<std::string>{"ok"}, Rows(home.UserData() / "SONVIA.db", "PRAGMA integrity_check"));
        EXPECT_EQ(before, Songs(home));
    }
}

// A start that fails while the main window is being built (no scene
// template) ends on its "Fatal Error" box; a close then ends that box, and
// the failed start its process, with status 1.
TEST(BoxesProgram, ASigtermWhileAFailedStartShowsItsFatalErrorEndsItWithStatusOne)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path appData = home.Root() / "appdata";
    fs::create_directories(appData);
    for (const auto& file : fs::directory_iterator(Sonvia::Testing::BuiltAppDataFolder())) {
        if (file.path().filename() != sonvia::ToPath(Sonvia::Services::SkinManager::SceneTemplateFile) && file.is_regular_file())
            fs::copy_file(file.path(), appData / file.path().filename());
    }
    home.SetEnvironment("SONVIA_APP_DATA", appData.string());
    ProgramScript script;
    script.SignalDuringDialogs("Fatal Error", SIGTERM);
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    EXPECT_TRUE(outcome.HasNote("shown Fatal Error")) << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("signal " + std::to_string(SIGTERM))) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(1, outcome.exitCode) << outcome.Describe();
    EXPECT_NE(std::string::npos, outcome.standardError.find("Echoverse Template not found")) << outcome.Describe();
}

// ---- a close with an unsaved change in the scene -------------------------------------------

const std::string SaveQuestion = "The current Echoverse has been modified, do you want to save it?";

// The scene is up with a change of the user's (a sound moved: the page says
// so as this does).
// The scene is up with the Echoverse the start loads.
bool SceneUp(SonviaApp& app)
{
    return MainWindowUp(app) && Sonvia::CoreImp::Get().GetActiveVisualizer() != nullptr &&
           !Sonvia::CoreImp::Get().GetSkinManager()->IsLoading();
}

void ChangeTheScene(SonviaApp&)
{
    Sonvia::CoreImp::Get().GetActiveVisualizer()->SetDirty(1);
}

// Quit (Ctrl+Q) from the File menu.
void Quit(SonviaApp& app)
{
    wxMenuBar* bar = app.GetMainForm()->GetMenuBar();
    wxMenu* file = bar->GetMenu(static_cast<size_t>(bar->FindMenu("File")));
    wxQueueEvent(file, new wxCommandEvent(wxEVT_MENU, wxID_EXIT));
}

// Counts the player-exit events, that is the closes asked for.
class ExitCount : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs*) override
    {
        ++count;
        return 0;
    }
    int count = 0;
    SONVIA_RESERVED_SLOTS
};

struct UnsavedCase {
    std::string name;
    // After the steps that changed the scene: those that close the program.
    std::function<void(ProgramScript& script)> close;
    // How often the save question is put to the user.
    int questions;
};

TEST(BoxesProgram, AnUnsavedSceneAsksTheUserButNeverHoldsACloseFromOutside)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    {
        ProgramScript first;
        first.Answer(wxID_NO).WaitFor("started", &MainWindowUp, 60000).Close();
        ASSERT_EQ(0, ChildProgram(home, first).Run(120000).exitCode);
    }
    const fs::path skins = home.UserData() / "skins";
    const fs::path package = skins / sonvia::PathBytes(Sonvia::Services::SkinManager::DefaultSkinFile);
    const std::string packageBefore = Sonvia::Testing::ReadFileText(package);
    ASSERT_FALSE(packageBefore.empty()) << package;
    auto packages = [&skins] {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(skins))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<fs::path> packagesBefore = packages();
    static ExitCount exits;

    const std::vector<UnsavedCase> cases = {
        {"SIGTERM", [](ProgramScript& script) { script.Then("SIGTERM", [](SonviaApp&) { ::raise(SIGTERM); }); }, 0},
        {"Quit and the close box ask and take Cancel; then SIGINT",
         [](ProgramScript& script) {
             script.Answer(wxID_CANCEL)
                 .Answer(wxID_CANCEL)
                 .Then("Quit", &Quit)
                 .WaitFor("Quit refused", [](SonviaApp& app) { return exits.count == 1 && MainWindowUp(app); })
                 .Then("the close box", [](SonviaApp& app) { app.GetMainForm()->Close(false); })
                 .WaitFor("the close box refused", [](SonviaApp& app) { return exits.count == 2 && MainWindowUp(app); })
                 .Then("SIGINT", [](SonviaApp&) { ::raise(SIGINT); });
         },
         2},
        {"SIGTERM while the question after Quit is up",
         [](ProgramScript& script) { script.SignalDuringDialogs("SONVIA", SIGTERM).Then("Quit", &Quit); }, 1},
        {"SIGTERM while the Save dialog after Quit and Yes is up",
         [](ProgramScript& script) {
             // The dialog's note (nothing playing is a stream) comes first, under the same title.
             script.Answer(wxID_YES)
                 .ShowDialogs("Save Echoverse")
                 .Then("Quit", &Quit)
                 .WaitFor("the note is up",
                          [](SonviaApp&) {
                              return dynamic_cast<wxGenericMessageDialog*>(ModalDialogTitled("Save Echoverse")) != nullptr;
                          },
                          30000)
                 .Then("OK", [](SonviaApp&) { ModalDialogTitled("Save Echoverse")->EndModal(wxID_OK); })
                 .WaitFor("the dialog is up",
                          [](SonviaApp&) {
                              wxDialog* dialog = ModalDialogTitled("Save Echoverse");
                              return dialog != nullptr && dynamic_cast<wxGenericMessageDialog*>(dialog) == nullptr;
                          },
                          30000)
                 .Then("SIGTERM", [](SonviaApp&) { ::raise(SIGTERM); });
         },
         1},
    };
    for (const UnsavedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramScript script;
        script.Answer(wxID_NO)  // the empty library
            .WaitFor("the scene is up", &SceneUp, 60000)
            .Then("changed", [](SonviaApp& app) {
                ChangeTheScene(app);
                exits.count = 0;
                Sonvia::CoreImp::Get().PlayerExit.Subscribe(&exits);
            });
        c.close(script);
        script.WaitFor("the program ends", [](SonviaApp&) { return false; }, 60000);
        const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
        EXPECT_TRUE(outcome.finished) << outcome.Describe();
        EXPECT_TRUE(outcome.exited) << outcome.Describe();
        EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
        EXPECT_FALSE(outcome.HasNoteStartingWith("timeout")) << outcome.Describe();
        EXPECT_FALSE(outcome.HasNoteStartingWith("stacked")) << outcome.Describe();
        const auto asked = std::count_if(outcome.notes.begin(), outcome.notes.end(), [](const std::string& note) {
            return note == "dialog SONVIA: " + SaveQuestion || note == "shown SONVIA";
        });
        EXPECT_EQ(c.questions, asked) << outcome.Describe();
        // Nothing was saved, the log says whose change is lost, and the
        // exit's work was done.
        EXPECT_EQ(packageBefore, Sonvia::Testing::ReadFileText(package));
        EXPECT_EQ(packagesBefore, packages());
        EXPECT_NE(std::string::npos,
                  outcome.log.find("the change to the Echoverse \"Default Echoverse\" (\"" + package.string() +
                                   "\") was not saved."))
            << outcome.log;
        EXPECT_NE(std::string::npos, outcome.log.find("Closing log file")) << outcome.Describe();
    }
}

// ---- one box at a time --------------------------------------------------------------------

TEST(BoxesProgram, AFirstStartWithAMissingFileTellsThatBeforeItAsksAboutTheEmptyLibrary)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const std::string missing = (home.Root() / "nowhere" / "missing.wav").string();
    ProgramScript script;
    script.ShowDialogsUntilIdle("SONVIA Message").WaitFor("started", &MainWindowUp, 60000).Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {missing}).Run(120000);
    const std::string question = "dialog Import Music: Your music library is empty!  Do you want to import music now?";
    EXPECT_TRUE(outcome.HasNote("shown SONVIA Message")) << outcome.Describe();
    EXPECT_TRUE(NoteBefore(outcome, "ended SONVIA Message", question)) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("stacked")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

// Counts the message boxes that went up (the script's own hook answers them).
class MessageCount : public wxModalDialogHook {
public:
    int Enter(wxDialog* dialog) override
    {
        shown += dialog->GetTitle() == "SONVIA Message" ? 1 : 0;
        return wxID_NONE;
    }
    int shown = 0;
};

TEST(BoxesProgram, MessagesToldWhileABoxIsUpComeAfterItOneAtATimeInOrder)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    static MessageCount messages;
    static std::thread worker;
    auto status = [] { return Sonvia::CoreImp::Get().GetStatusManager(); };
    ProgramScript script;
    script.Answer(wxID_NO)
        .ShowDialogs("SONVIA Error")
        .WaitFor("started", &MainWindowUp, 60000)
        .Then("an error",
              [status](SonviaApp& app) {
                  messages.Register();
                  app.CallAfter([status] { status()->ShowError("first"); });
              })
        .WaitFor("its box is up", [](SonviaApp&) { return ModalDialogTitled("SONVIA Error") != nullptr; })
        .Then("two messages",
              [status](SonviaApp&) {
                  status()->ShowMessage("second");
                  // From a worker as well, which waits until the window took it.
                  worker = std::thread([status] { status()->ShowMessage("third"); });
              })
        .Then("OK", [](SonviaApp&) { ModalDialogTitled("SONVIA Error")->EndModal(wxID_OK); })
        .WaitFor("both told", [](SonviaApp&) { return messages.shown == 2; })
        .Then("worker done", [](SonviaApp&) { worker.join(); })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    EXPECT_TRUE(outcome.HasNote("ok its box is up")) << outcome.Describe();
    EXPECT_TRUE(NoteBefore(outcome, "ended SONVIA Error", "dialog SONVIA Message: second")) << outcome.Describe();
    EXPECT_TRUE(NoteBefore(outcome, "dialog SONVIA Message: second", "dialog SONVIA Message: third"))
        << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("stacked")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

// Lists handed over together open one after the other: while the first
// one's box is up the second is not opened, and after it the second plays.
TEST(BoxesProgram, ListsHandedOverTogetherOpenInTheirOrderEachAfterTheBoxOfTheOneBefore)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path music = home.Root() / "home" / "Music";
    const std::string a = WriteSong(music / "a.wav", 20, 1);
    const std::string b = WriteSong(music / "b.wav", 20, 2);
    const std::string first = WriteList(music / "first.m3u", {a, (music / "gone.wav").string()}).string();
    const std::string second = WriteList(music / "second.m3u", {b}).string();
    const fs::path seen = home.Root() / "while-the-box-is-up.txt";
    static int idlePasses = 0;

    auto activeName = [] {
        Sonvia::Services::PlaylistManager& playlists = *Sonvia::CoreImp::Get().GetPlaylistManager();
        return Sonvia::Helpers::ToUtf8(playlists.GetPlaylistName(playlists.GetActivePlaylistId()));
    };
    auto playing = [](const std::string& song) {
        Sonvia::Services::Engine& engine = *Sonvia::CoreImp::Get().GetEngine();
        return engine.IsPlaying() && engine.GetSourceName(0) == Sonvia::Helpers::FromUtf8(song);
    };
    ProgramScript script;
    script.Answer(wxID_NO)
        .ShowDialogs("SONVIA Message")
        .WaitFor("started", &MainWindowUp, 60000)
        .Then("start again with two lists", [&home, first, second](SonviaApp&) { StartAgainWith(home, {first, second}); })
        .WaitFor("the first list's box is up", [](SonviaApp&) { return ModalDialogTitled("SONVIA Message") != nullptr; },
                 60000)
        .Then("count its idle time",
              [](SonviaApp&) {
                  ModalDialogTitled("SONVIA Message")->Bind(wxEVT_IDLE, [](wxIdleEvent& event) {
                      event.Skip();
                      ++idlePasses;
                  });
              })
        // Its loop has gone idle twice: what was queued has been handled.
        .WaitFor("its loop went idle", [](SonviaApp&) { return idlePasses >= 2; })
        .Then("look", [seen, activeName, playing, b](SonviaApp&) {
            std::ofstream(seen) << activeName() << (playing(b) ? ", b plays" : "");
        })
        .Then("OK", [](SonviaApp&) { ModalDialogTitled("SONVIA Message")->EndModal(wxID_OK); })
        .WaitFor("the second list plays", [activeName, playing, b](SonviaApp&) {
            return activeName() == "second" && playing(b);
        }, 30000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    EXPECT_TRUE(outcome.HasNote("ok the first list's box is up")) << outcome.Describe();
    EXPECT_EQ("Library", Sonvia::Testing::ReadFileText(seen)) << "while the first list's box is up, nothing else opens";
    EXPECT_TRUE(outcome.HasNote("ok the second list plays")) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("stacked")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

// ---- a close while a popup menu or a drag is up ------------------------------------------

constexpr int LibraryTaskId = 1;
constexpr int TitleColumn = 19;

Sonvia::UI::Panels::SongView* LibrarySongs()
{
    Sonvia::UI::MainForm* form = Sonvia::UI::MainForm::GetInstance();
    auto* main = form != nullptr ? dynamic_cast<Sonvia::UI::Panels::MainPanel*>(form->GetPanels().main) : nullptr;
    auto* library =
        main != nullptr ? dynamic_cast<Sonvia::UI::Panels::LibraryPanel*>(main->GetView(LibraryTaskId)) : nullptr;
    return library != nullptr && library->IsShownOnScreen() ? library->GetShownSongView() : nullptr;
}

Sonvia::UI::Panels::ToolPanel* Tools()
{
    Sonvia::UI::MainForm* form = Sonvia::UI::MainForm::GetInstance();
    return form != nullptr ? dynamic_cast<Sonvia::UI::Panels::ToolPanel*>(form->GetPanels().tool) : nullptr;
}

// The screen point a little inside the title cell of the library list's first row.
wxPoint FirstRowPoint()
{
    Sonvia::UI::Panels::SongView* songs = LibrarySongs();
    Sonvia::UI::Controls::ListViewControl* list = songs->GetList();
    wxRect row;
    list->GetItemRect(0, row);
    const int title = songs->ColumnOf(TitleColumn);
    int x = row.x;
    for (int column = 0; column < title; ++column)
        x += list->GetColumnWidth(column);
    return list->ClientToScreen(wxPoint(x + 8, row.y + row.height / 2));
}

// A popup menu of the program is up, and the X server has its window mapped.
bool PopupMenuMapped()
{
    bool mapped = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr && !mapped; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (gtk_window_get_window_type(GTK_WINDOW(window)) != GTK_WINDOW_POPUP ||
            !GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(window))) || !gtk_widget_get_mapped(window))
            continue;
        GdkWindow* drawn = gtk_widget_get_window(window);
        XWindowAttributes attributes{};
        mapped = drawn != nullptr &&
                 XGetWindowAttributes(gdk_x11_display_get_xdisplay(gdk_window_get_display(drawn)),
                                      gdk_x11_window_get_xid(drawn), &attributes) != 0 &&
                 attributes.map_state == IsViewable;
    }
    g_list_free(windows);
    return mapped;
}

// Lets go of every pointer button the script held on the test's X server.
void ReleasePointerButtons(const std::string& display)
{
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return;
    for (unsigned int button = 1; button <= 3; ++button)
        XTestFakeButtonEvent(x, button, False, CurrentTime);
    XSync(x, False);
    XCloseDisplay(x);
}

struct LoopCase {
    std::string name;
    // Steps that open the menu or start the drag, once the library lists the song.
    std::function<void(ProgramScript& script)> open;
    // It is up (a menu: its window mapped); the check may act to get there.
    ProgramScript::Check up;
};

TEST(BoxesProgram, ASigtermWhileAPopupMenuOrADragIsUpEndsItAndTheProgramWithStatusZero)
{
    PlayerHome player;
    ProgramHome& home = player.home;
    const std::vector<std::string> before = Songs(home);
    ASSERT_EQ(std::vector<std::string>{player.song}, before);

    const std::vector<LoopCase> cases = {
        {"a song row's menu",
         [](ProgramScript& script) {
             script.Then("right click the row", [](SonviaApp&) {
                 const wxPoint point = FirstRowPoint();
                 wxUIActionSimulator pointer;
                 pointer.MouseMove(point.x, point.y);
                 pointer.MouseClick(wxMOUSE_BTN_RIGHT);
             });
         },
         [](SonviaApp&) { return PopupMenuMapped(); }},
        {"the search field's menu",
         [](ProgramScript& script) {
             script
                 .WaitFor("the search field has fields",
                          [](SonviaApp&) { return Tools() != nullptr && Tools()->GetFieldMenu().GetMenuItemCount() > 0; })
                 .Then("click the search field's button", [](SonviaApp&) {
                     const wxRect button = Tools()->GetSearchLeft()->GetScreenRect();
                     wxUIActionSimulator pointer;
                     pointer.MouseMove(button.x + button.width / 2, button.y + button.height / 2);
                     pointer.MouseClick();
                 });
         },
         [](SonviaApp&) { return PopupMenuMapped(); }},
        {"a drag of a song row with the button held",
         [](ProgramScript& script) {
             script.Then("press on the row", [](SonviaApp&) {
                 const wxPoint point = FirstRowPoint();
                 wxUIActionSimulator pointer;
                 pointer.MouseMove(point.x, point.y);
                 pointer.MouseDown();
             });
         },
         // Moves along the row (the list counts moves over a row only) until
         // the drag runs, one a turn so that none is merged with another.
         // Not from inside the script's own step: the drag's loop, which a
         // move may start at once, would hold the script.
         [](SonviaApp& app) {
             if (Sonvia::UI::OpenDialogs::Count() == 1)
                 return true;
             static int moves = 0;
             const int step = ++moves % 16 + 1;
             app.CallAfter([step] {
                 const wxPoint point = FirstRowPoint();
                 wxUIActionSimulator().MouseMove(point.x + 5 * step, point.y);
             });
             return false;
         }},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramScript script;
        script.Answer(wxID_NO)
            .WaitFor("started", &MainWindowUp, 60000)
            .Then("the library", [](SonviaApp&) {
                Sonvia::CoreImp::Get().GetTaskManager()->SetTaskVisibleById(LibraryTaskId, true, 0);
            })
            .WaitFor("the library lists the song", [](SonviaApp&) {
                return LibrarySongs() != nullptr && LibrarySongs()->GetList()->GetItemCount() == 1;
            }, 30000);
        c.open(script);
        script.WaitFor("it is up", c.up, 30000)
            .Then("SIGTERM", [](SonviaApp&) { ::raise(SIGTERM); })
            .WaitFor("the program ends", [](SonviaApp&) { return false; }, 60000);
        const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
        ReleasePointerButtons(home.Display());
        EXPECT_TRUE(outcome.HasNote("ok it is up")) << outcome.Describe();
        EXPECT_TRUE(outcome.finished) << outcome.Describe();
        EXPECT_TRUE(outcome.exited) << outcome.Describe();
        EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
        EXPECT_FALSE(outcome.HasNoteStartingWith("timeout")) << outcome.Describe();
        // The exit's work was done: the services were closed, the log last.
        EXPECT_NE(std::string::npos, outcome.log.find("Closing log file")) << outcome.Describe();
        EXPECT_EQ(std::vector<std::string>{"ok"}, Rows(home.UserData() / "SONVIA.db", "PRAGMA integrity_check"));
        EXPECT_EQ(before, Songs(home));
    }
}

// ---- a question left without an answer -------------------------------------------------

// The box of that title is up and on the screen.
bool BoxOnScreen(const std::string& title)
{
    wxDialog* box = ModalDialogTitled(title);
    return box != nullptr && box->IsShownOnScreen();
}

// Escape or the close box on the library's "Remove Songs" question, shown
// for real: the song stays in the library, on screen and in its file.
TEST(BoxesProgram, EscapeOrTheCloseBoxOnTheRemoveQuestionKeepsTheSong)
{
    PlayerHome player;
    ProgramHome& home = player.home;
    const std::vector<std::string> before = Songs(home);
    ASSERT_EQ(std::vector<std::string>{player.song}, before);

    const std::string title = "Remove Songs";
    ProgramScript script;
    script.ShowDialogs(title)
        .WaitFor("started", &MainWindowUp, 60000)
        .Then("the library",
              [](SonviaApp&) { Sonvia::CoreImp::Get().GetTaskManager()->SetTaskVisibleById(LibraryTaskId, true, 0); })
        .WaitFor("the library lists the song",
                 [](SonviaApp&) { return LibrarySongs() != nullptr && LibrarySongs()->GetList()->GetItemCount() == 1; },
                 30000);
    for (Sonvia::Testing::Leave way : {Sonvia::Testing::Leave::Escape, Sonvia::Testing::Leave::CloseBox}) {
        const std::string how = Sonvia::Testing::NameOf(way);
        script
            .Then("click the song",
                  [](SonviaApp&) {
                      const wxPoint point = FirstRowPoint();
                      wxUIActionSimulator pointer;
                      pointer.MouseMove(point.x, point.y);
                      pointer.MouseClick();
                  })
            .WaitFor("it is selected", [](SonviaApp&) { return LibrarySongs()->GetSelectedEntries().size() == 1; })
            .Then("Delete", [](SonviaApp&) { wxUIActionSimulator().Char(WXK_DELETE); })
            .WaitFor("the question is up " + how, [title](SonviaApp&) { return BoxOnScreen(title); }, 30000)
            .Then(how, [title, way](SonviaApp&) { Sonvia::Testing::LeaveBox(*ModalDialogTitled(title), way); })
            .WaitFor("the question is gone " + how, [title](SonviaApp&) { return ModalDialogTitled(title) == nullptr; })
            .WaitFor("the song is listed " + how,
                     [](SonviaApp&) { return LibrarySongs()->GetList()->GetItemCount() == 1; }, 3000);
    }
    script.Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    for (const char* how : {"Escape", "the close box"})
        EXPECT_TRUE(outcome.HasNote(std::string("ok the song is listed ") + how)) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("timeout")) << outcome.Describe();
    EXPECT_EQ(2, std::count(outcome.notes.begin(), outcome.notes.end(), "ended " + title)) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_EQ(before, Songs(home));
}

// Escape or the close box on the empty library's question, shown for real:
// the import options do not open, and the program goes on.
TEST(BoxesProgram, EscapeOrTheCloseBoxOnTheEmptyLibrarysQuestionOpensNothing)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const std::string title = "Import Music";
    for (Sonvia::Testing::Leave way : {Sonvia::Testing::Leave::Escape, Sonvia::Testing::Leave::CloseBox}) {
        SCOPED_TRACE(Sonvia::Testing::NameOf(way));
        ProgramScript script;
        script.ShowDialogs(title)
            .WaitFor("the question is up", [title](SonviaApp&) { return BoxOnScreen(title); }, 60000)
            .Then("leave it", [title, way](SonviaApp&) { Sonvia::Testing::LeaveBox(*ModalDialogTitled(title), way); })
            .WaitFor("the question is gone", [title](SonviaApp&) { return ModalDialogTitled(title) == nullptr; })
            .WaitFor("started", &MainWindowUp, 60000)
            .WaitFor("no options", [](SonviaApp&) { return OptionsDlg::GetInstance() == nullptr; }, 3000)
            .Close();
        const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
        EXPECT_TRUE(outcome.HasNote("ok no options")) << outcome.Describe();
        EXPECT_TRUE(outcome.HasNote("ended " + title)) << outcome.Describe();
        EXPECT_FALSE(outcome.HasNoteStartingWith("dialog ")) << outcome.Describe();
        EXPECT_FALSE(outcome.HasNoteStartingWith("timeout")) << outcome.Describe();
        EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    }
}

// ---- the close box or Ctrl+Q while something is up --------------------------------------

// What is up when the user asks to close, in a new home whose library is
// empty: it writes what the start needs and brings it up.
struct UpWhenClosed {
    const char* name;
    // The start's arguments; the script's steps up to it.
    std::vector<std::string> (*arrange)(ProgramHome& home, ProgramScript& script);
    bool (*up)(SonviaApp& app);
};

void PrintTo(const UpWhenClosed& c, std::ostream* os)
{
    *os << c.name;
}

// How the user asks to close.
struct UserClose {
    const char* name;
    void (*ask)(SonviaApp& app);
};

void PrintTo(const UserClose& c, std::ostream* os)
{
    *os << c.name;
}

Sonvia::UI::Panels::ImportOptions* ImportPage()
{
    OptionsDlg* options = OptionsDlg::GetInstance();
    wxWindow* page = options != nullptr ? options->GetPage(OptionsDlg::ImportPage) : nullptr;
    return dynamic_cast<Sonvia::UI::Panels::ImportOptions*>(page);
}

bool OnScreen(wxTopLevelWindow* window)
{
    return window != nullptr && window->IsShownOnScreen() && gtk_widget_get_mapped(window->GetHandle());
}

// The options dialog, as the Tools menu opens it (it is no box: the
// program goes on while it is up).
void OpenOptions(ProgramScript& script)
{
    script.WaitFor("started", &MainWindowUp, 60000).Then("the options dialog", [](SonviaApp& app) {
        OptionsDlg::ShowOptions(app.GetMainForm(), OptionsDlg::ImportPage);
    });
}

const std::string ChooserTitle = "Choose a music folder";

const UpWhenClosed UpCases[] = {
    {"AMessage",
     [](ProgramHome& home, ProgramScript& script) {
         const fs::path music = home.Root() / "home" / "Music";
         const std::string song = WriteSong(music / "kept.wav", 20, 1);
         script.ShowDialogs("SONVIA Message");
         return std::vector<std::string>{
             WriteList(music / "opened.m3u", {song, (music / "gone.wav").string()}).string()};
     },
     [](SonviaApp&) { return BoxOnScreen("SONVIA Message"); }},
    {"AQuestion",
     [](ProgramHome&, ProgramScript& script) {
         script.ShowDialogs("Import Music");
         return std::vector<std::string>{};
     },
     [](SonviaApp&) { return BoxOnScreen("Import Music"); }},
    {"TheOptionsDialog",
     [](ProgramHome&, ProgramScript& script) {
         OpenOptions(script);
         return std::vector<std::string>{};
     },
     [](SonviaApp&) { return OnScreen(OptionsDlg::GetInstance()); }},
    {"TheOptionsDialogsFolderChooser",
     [](ProgramHome&, ProgramScript& script) {
         script.ShowDialogs(ChooserTitle);
         OpenOptions(script);
         script.WaitFor("the options are up", [](SonviaApp&) { return OnScreen(OptionsDlg::GetInstance()); })
             .Then("add a folder", [](SonviaApp&) {
                 // Queued: the chooser's loop would hold the script's step.
                 wxQueueEvent(ImportPage(),
                              new wxCommandEvent(wxEVT_BUTTON, Sonvia::UI::Panels::ImportOptions::ID_ADD));
             });
         return std::vector<std::string>{};
     },
     [](SonviaApp&) {
         Sonvia::UI::Panels::FolderChoiceDialog* chooser = ImportPage()->GetFolderChooser();
         return chooser->IsModal() && OnScreen(chooser);
     }},
    {"ASongRowsMenu",
     [](ProgramHome& home, ProgramScript& script) {
         const std::string song = WriteSong(home.Root() / "home" / "Music" / "kept.wav", 20, 1);
         script.WaitFor("started", &MainWindowUp, 60000)
             .Then("the library",
                   [](SonviaApp&) {
                       Sonvia::CoreImp::Get().GetTaskManager()->SetTaskVisibleById(LibraryTaskId, true, 0);
                   })
             .WaitFor("the library lists the song",
                      [](SonviaApp&) {
                          return LibrarySongs() != nullptr && LibrarySongs()->GetList()->GetItemCount() == 1;
                      },
                      30000)
             .Then("right click the row", [](SonviaApp&) {
                 const wxPoint point = FirstRowPoint();
                 wxUIActionSimulator pointer;
                 pointer.MouseMove(point.x, point.y);
                 pointer.MouseClick(wxMOUSE_BTN_RIGHT);
             });
         return std::vector<std::string>{song};
     },
     [](SonviaApp&) { return PopupMenuMapped(); }},
};

const UserClose UserCloses[] = {
    // As a window manager asks: the toolkit drops it while a box is up.
    {"TheCloseBox", [](SonviaApp& app) { Sonvia::Testing::SendCloseBox(*app.GetMainForm()); }},
    // On the window on top (the box, dialog or chooser, else the main
    // window), which has no use for it; a menu has the keyboard anyway.
    {"CtrlQ", [](SonviaApp&) { Sonvia::Testing::PressWithControl(*Sonvia::Testing::TopWindowOnScreen(), XK_q); }},
};

class ClosingWhileSomethingIsUp : public ::testing::TestWithParam<std::tuple<UpWhenClosed, UserClose>> {};

TEST_P(ClosingWhileSomethingIsUp, EndsTheProgramWithZero)
{
    const auto& [up, close] = GetParam();
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    ProgramScript script;
    const std::vector<std::string> arguments = up.arrange(home, script);
    script.WaitFor("it is up", up.up, 60000).Then("close", close.ask);
    // Nothing closes the program after that step: a close lost would keep
    // it open until the run's deadline.
    const ProgramOutcome outcome = ChildProgram(home, script, arguments).Run(120000);
    ReleasePointerButtons(home.Display());
    EXPECT_TRUE(outcome.HasNote("done close")) << outcome.Describe();
    EXPECT_TRUE(outcome.finished && outcome.exited && outcome.exitCode == 0) << outcome.Describe();
    // The exit's work was done: the services were closed, the log last.
    EXPECT_NE(std::string::npos, outcome.log.find("Closing log file")) << outcome.Describe();
}

INSTANTIATE_TEST_SUITE_P(Closes, ClosingWhileSomethingIsUp,
                         ::testing::Combine(::testing::ValuesIn(UpCases), ::testing::ValuesIn(UserCloses)),
                         [](const ::testing::TestParamInfo<std::tuple<UpWhenClosed, UserClose>>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// ---- a long text on a small screen ---------------------------------------------------------

// A port of this machine that takes no connection.
int ClosedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    int port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

std::string Repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// What the box showed, as the program's process saw it: where the box and
// each of its lines lie on the display, and its text before and after it
// was fitted.
struct BoxLook {
    wxRect display;
    wxRect box;
    std::vector<wxRect> lines;
    std::string shown;
    std::string whole;
};

void WriteLook(const fs::path& file, wxDialog& box, const std::string& screenshot)
{
    std::ofstream out(file, std::ios::binary);
    const wxRect display = wxDisplay(0u).GetGeometry();
    const wxRect rect = box.GetScreenRect();
    box.Update();
    Sonvia::Testing::X11Screen().SaveCapture(Sonvia::Testing::ArtifactPath(screenshot).string(), display.x, display.y,
                                             display.width, display.height);
    out << display.x << ' ' << display.y << ' ' << display.width << ' ' << display.height << '\n';
    out << rect.x << ' ' << rect.y << ' ' << rect.width << ' ' << rect.height << '\n';
    std::vector<wxRect> lines;
    for (wxWindow* child : box.GetChildren()) {
        if (dynamic_cast<wxStaticText*>(child) != nullptr && child->IsShown())
            lines.push_back(child->GetScreenRect());
    }
    out << lines.size() << '\n';
    for (const wxRect& line : lines)
        out << line.x << ' ' << line.y << ' ' << line.width << ' ' << line.height << '\n';
    auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
    const std::string shown = message != nullptr ? message->GetMessage().utf8_string() : std::string();
    const std::string whole =
        message != nullptr ? Sonvia::UI::BoxText::WholeMessage(*message).utf8_string() : std::string();
    out << shown.size() << '\n' << shown << whole.size() << '\n' << whole;
}

BoxLook ReadLook(const fs::path& file)
{
    std::istringstream in(Sonvia::Testing::ReadFileText(file));
    BoxLook look;
    in >> look.display.x >> look.display.y >> look.display.width >> look.display.height;
    in >> look.box.x >> look.box.y >> look.box.width >> look.box.height;
    size_t count = 0;
    in >> count;
    look.lines.resize(count);
    for (wxRect& line : look.lines)
        in >> line.x >> line.y >> line.width >> line.height;
    for (std::string* text : {&look.shown, &look.whole}) {
        size_t size = 0;
        in >> size;
        in.get();
        text->resize(size);
        in.read(text->data(), static_cast<std::streamsize>(size));
    }
    return look;
}

// A text of many lines from outside (an address, a path) on a 800 x 600
// display: the box lies within the display, all its lines start at its
// left, it shows the text's start and end around a mark, and the log holds
// the whole text.
TEST(BoxesProgram, ALongTextFitsASmallScreenShortenedAtItsMiddleAndTheLogHoldsItWhole)
{
    Sonvia::Testing::XvfbServer small;
    std::string error;
    ASSERT_TRUE(small.Start("800x600x24", error)) << error;
    ProgramHome home(small.Display());
    home.WriteNullOutputOptions();
    const std::string server = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    const std::string missing = (home.Root() / "nowhere").string() + "/";
    const struct {
        const char* what;
        std::string argument;
        const char* screenshot;
    } cases[] = {
        {"an address of 20,000 letters", server + Repeated("a", 20000) + ".m3u", "long-text-box-address.png"},
        {"a path of 4,000 words", missing + Repeated("word ", 4000) + "end.wav", "long-text-box-words.png"},
        {"an address of 5,000 emoji", server + Repeated("\xF0\x9F\x98\x80", 5000) + ".m3u",
         "long-text-box-emoji.png"},
        {"a path of 5,000 right-to-left letters",
         missing + Repeated("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ", 500) + ".wav",
         "long-text-box-right-to-left.png"},
    };
    const fs::path lookFile = home.Root() / "box.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(lookFile);
        ProgramScript script;
        static int idlePasses = 0;
        idlePasses = 0;
        script.Answer(wxID_NO)
            .ShowDialogs("SONVIA Message")
            .WaitFor("the box is up", [](SonviaApp&) { return BoxOnScreen("SONVIA Message"); }, 120000)
            // Above the main window (no window manager keeps it there), and drawn.
            .Then("raise it",
                  [](SonviaApp&) {
                      wxDialog* box = ModalDialogTitled("SONVIA Message");
                      box->Raise();
                      box->Bind(wxEVT_IDLE, [](wxIdleEvent& event) {
                          event.Skip();
                          ++idlePasses;
                      });
                  })
            .WaitFor("its loop went idle", [](SonviaApp&) { return idlePasses >= 3; })
            .Then("look",
                  [lookFile, shot = std::string(c.screenshot)](SonviaApp&) {
                      WriteLook(lookFile, *ModalDialogTitled("SONVIA Message"), shot);
                  })
            .Then("OK", [](SonviaApp&) { ModalDialogTitled("SONVIA Message")->EndModal(wxID_OK); })
            .WaitFor("started", &MainWindowUp, 60000)
            .Close();
        const ProgramOutcome outcome = ChildProgram(home, script, {c.argument}).Run(240000);
        ASSERT_TRUE(outcome.HasNote("done look")) << outcome.Describe();
        EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
        const BoxLook look = ReadLook(lookFile);
        EXPECT_TRUE(look.display.Contains(look.box)) << look.box.x << "," << look.box.y << " " << look.box.width
                                                     << "x" << look.box.height;
        ASSERT_GE(look.lines.size(), 3u);
        for (const wxRect& line : look.lines) {
            EXPECT_TRUE(look.box.Contains(line)) << line.x << "," << line.y << " " << line.width << "x" << line.height;
            EXPECT_EQ(look.lines.front().x, line.x) << "every line starts at the left";
        }
        EXPECT_LT(look.lines.front().x, look.box.x + look.box.width / 3);
        // Its start and its end, and between them the mark; the whole text in the log.
        const std::wstring shown = Sonvia::Helpers::FromUtf8(look.shown);
        const std::wstring whole = Sonvia::Helpers::FromUtf8(look.whole);
        ASSERT_GT(whole.size(), shown.size());
        const size_t firstBreak = shown.find(L'\n');
        EXPECT_EQ(0u, whole.find(shown.substr(0, firstBreak))) << look.shown.substr(0, 200);
        const std::wstring last = shown.substr(shown.rfind(L'\n') + 1);
        EXPECT_EQ(whole.size() - last.size(), whole.rfind(last)) << Sonvia::Helpers::ToUtf8(last);
        EXPECT_NE(std::wstring::npos, shown.find(L"characters left out")) << look.shown;
        EXPECT_NE(std::string::npos, outcome.log.find(Sonvia::Helpers::ToUtf8(LogLineText(whole))))
            << "the whole text is in the log";
    }
}

}  // namespace
