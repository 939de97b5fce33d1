// The whole program under a private X server: the options dialog opened from
// the "Tools" menu, a buffer step chosen and the folder import switched on
// with one folder, OK, the program closed; options.xml then holds both
// sections, and the program started again on the same home shows the same
// values and runs the engine with the saved buffer size.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "AudioOptions.h"
#include "FolderChoiceDialog.h"
#include "ImportOptions.h"
#include "MainForm.h"
#include "LabelControl.h"
#include "OpenDialogs.h"
#include "OptionsDlg.h"
#include "SonviaApp.h"

#include "TestMedia.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "support/StandInSoundSystem.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;
using Sonvia::UI::Panels::AudioOptions;
using Sonvia::UI::Panels::ImportOptions;

namespace {

// A file that cannot be opened gives an empty string and no exception, so the searches made on the
// result afterwards fail and show an empty text.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Chooses the item of the "Tools" menu whose label holds the text, as a
// click on it does; false when the menu bar has none.
bool ChooseToolsItem(const wxString& text)
{
    // The form, its menu bar and the "Tools" menu are tested in turn, so a call made before any of
    // them exists returns false and touches no null pointer.
    Sonvia::UI::MainForm* form = Sonvia::UI::MainForm::GetInstance();
    wxMenuBar* bar = form != nullptr ? form->GetMenuBar() : nullptr;
    const int index = bar != nullptr ? bar->FindMenu("Tools") : wxNOT_FOUND;
    if (index == wxNOT_FOUND)
        return false;
    wxMenu* tools = bar->GetMenu(static_cast<size_t>(index));
    for (wxMenuItem* item : tools->GetMenuItems()) {
        // The label is compared without its mnemonic and shortcut, and a part of it is enough:
        // "Audio" finds a longer label that holds the word. The first match in menu order wins,
        // and the items of submenus are not looked at.
        if (item->GetItemLabelText().Contains(text)) {
            wxCommandEvent choose(wxEVT_MENU, item->GetId());
            choose.SetEventObject(tools);
            // The result of ProcessEvent is dropped, so true means that the item was found, not
            // that something handled it. That is why the scripts wait for Shown after this step.
            tools->ProcessEvent(choose);
            return true;
        }
    }
    return false;
}

// Shown tests this for null. Audio and Import use it directly, so a step that calls them has to
// come after one that waited for the dialog.
OptionsDlg* Dialog()
{
    return OptionsDlg::GetInstance();
}

AudioOptions* Audio()
{
    // Null when the page at that index is of another class. The callers use the result unchecked,
    // so the page constants of OptionsDlg and these casts have to change together.
    return dynamic_cast<AudioOptions*>(Dialog()->GetPage(OptionsDlg::AudioPage));
}

ImportOptions* Import()
{
    return dynamic_cast<ImportOptions*>(Dialog()->GetPage(OptionsDlg::ImportPage));
}

// True when the dialog exists, is visible and has this page in front. The null test comes first,
// as the other two conditions use the dialog.
bool Shown(int page)
{
    return Dialog() != nullptr && Dialog()->IsShown() && Dialog()->GetCurrentPage() == page;
}

// Sends the click of a button to the window that handles it, the page or the dialog, and not to
// the button. The id therefore has to be given, as it is what picks the handler. ProcessEvent is
// synchronous: the handler has run by the time this returns.
void Press(wxWindow* window, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(click);
}

TEST(OptionsProgram, ChoicesMadeInTheOptionsDialogAreSavedAndComeBackAtTheNextStart)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // The first run starts from buffer step 2 and the script chooses 3, so a 3 found in the file
    // later cannot be what was written here.
    home.WriteNullOutputOptions("<add key=\"OutputBufferSize\" value=\"2\"/>");
    // Static, so that the lambdas below can name it without a capture. The value is assigned on a
    // line of its own: an initialiser would run once per process and keep the first home's path if
    // the test were repeated.
    static std::string music;
    music = (home.Root() / "My Songs").string();
    fs::create_directories(music);

    ProgramScript first;
    first.WaitFor("window", &MainWindowUp)
        .WaitFor("audio options from the Tools menu", [](SonviaApp&) { return ChooseToolsItem("Audio"); })
        .WaitFor("the audio page", [](SonviaApp&) { return Shown(OptionsDlg::AudioPage); })
        .Then("pictures of every page",
              [](SonviaApp&) {
                  const char* names[] = {"echoverse", "audio", "import", "plugins"};
                  // The page number is also the index into names, so the bound of the loop, the
                  // length of the array and the order of the dialog's pages have to agree.
                  for (int page = 0; page < 4; ++page) {
                      Dialog()->SelectPage(page);
                      // Runs the events that selecting the page has queued before the picture is
                      // taken, so that the picture shows that page.
                      Sonvia::Testing::ProcessEvents();
                      Sonvia::Testing::SaveScreenshot(Dialog(), std::string("options-program-") + names[page] +
                                                                    ".png");
                  }
                  Dialog()->SelectPage(OptionsDlg::AudioPage);
              })
        .Then("the large buffer",
              [](SonviaApp&) {
                  wxSlider* slider = Audio()->GetBufferSizeSlider();
                  // SetValue moves the thumb but sends no event. The page hears of the change
                  // through the track event built below, which carries the same 3; without it the
                  // label would have no reason to become "large".
                  slider->SetValue(3);
                  wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, AudioOptions::ID_BUFFER_SIZE, 3, wxHORIZONTAL);
                  track.SetEventObject(slider);
                  slider->GetEventHandler()->ProcessEvent(track);
              })
        .WaitFor("named large", [](SonviaApp&) { return Audio()->GetBufferSizeLabel()->GetLabel() == "large"; })
        .Then("the folder import with one folder",
              [](SonviaApp&) {
                  Dialog()->SelectPage(OptionsDlg::ImportPage);
                  Import()->GetFolderCheck()->SetValue(true);
                  // The chooser gets its answer before the button is pressed, because Press runs
                  // the handler at once and the handler needs a folder by then.
                  Import()->GetFolderChooser()->Answer(wxString::FromUTF8(music));
                  Press(Import(), ImportOptions::ID_ADD);
              })
        .WaitFor("listed", [](SonviaApp&) { return Import()->GetFolderList()->GetCount() == 1; })
        .Then("OK", [](SonviaApp&) { Press(Dialog(), wxID_OK); })
        .WaitFor("hidden", [](SonviaApp&) { return !Dialog()->IsShown(); })
        .Close();
    // Run returns once the first program has ended, so options.xml is read, and the second program
    // started, after whatever the exit itself writes.
    const ProgramOutcome saved = ChildProgram(home, first).Run(120000);
    // A WaitFor step that came true leaves the note "ok " and its name: the step "listed" gives
    // "ok listed". A step renamed in the script has to be renamed here too.
    for (const char* step : {"ok audio options from the Tools menu", "ok the audio page", "ok named large", "ok listed",
                             "ok hidden"})
        EXPECT_TRUE(saved.HasNote(step)) << step << "\n" << saved.Describe();
    // A message box is noted as "dialog ", its title, a colon and its text. This one belongs to an
    // OK with the folder import switched on.
    EXPECT_TRUE(saved.HasNote("dialog Import Music: Do you want to import your music now?")) << saved.Describe();
    EXPECT_TRUE(saved.exited && saved.exitCode == 0) << saved.Describe();

    const std::string options = ReadWhole(home.Settings() / "options.xml");
    // The texts searched for include the closing quote of the value, so "3" is not found in "30",
    // and they stop before the end of the element, so its closing form does not matter.
    for (const std::string& expected :
         {std::string("<add key=\"OutputBufferSize\" value=\"3\""), std::string("<add key=\"FileImport\" value=\"true\""),
          std::string("<add key=\"PathCount\" value=\"1\""), "<add key=\"Path0\" value=\"" + music + "\""})
        EXPECT_NE(std::string::npos, options.find(expected)) << expected << "\n" << options;
    // These two look for the opening tags alone; they do not check which section holds which key.
    EXPECT_NE(std::string::npos, options.find("<audio>")) << options;
    EXPECT_NE(std::string::npos, options.find("<import>")) << options;

    ProgramScript second;
    // The engine's buffer is checked before the dialog is opened, so the 3 comes from the start of
    // the program and not from anything the dialog applied.
    second.WaitFor("window", &MainWindowUp)
        .WaitFor("the engine runs with the saved buffer",
                 [](SonviaApp&) { return Sonvia::CoreImp::Get().GetEngine()->GetOutputBufferSize() == 3; })
        .WaitFor("import options from the Tools menu", [](SonviaApp&) { return ChooseToolsItem("Import"); })
        .WaitFor("the import page", [](SonviaApp&) { return Shown(OptionsDlg::ImportPage); })
        .WaitFor("the same values",
                 [](SonviaApp&) {
                     // The audio page is read while the import page is in front: GetPage hands out
                     // a page whether or not it is the current one.
                     return Audio()->GetBufferSizeSlider()->GetValue() == 3 &&
                            Audio()->GetBufferSizeLabel()->GetLabel() == "large" &&
                            Import()->GetFolderCheck()->GetValue() && Import()->GetFolderList()->GetCount() == 1 &&
                            Import()->GetFolderList()->GetString(0) == wxString::FromUTF8(music);
                 })
        .Close();
    const ProgramOutcome again = ChildProgram(home, second).Run(120000);
    for (const char* step : {"ok the engine runs with the saved buffer", "ok import options from the Tools menu",
                             "ok the import page", "ok the same values"})
        EXPECT_TRUE(again.HasNote(step)) << step << "\n" << again.Describe();
    EXPECT_TRUE(again.exited && again.exitCode == 0) << again.Describe();
}

// A USB device unplugged for one run: the program plays on what there is,
// and neither the options dialog's OK nor the exit replaces the saved choice.
TEST(OptionsProgram, ASavedOutputDeviceMissingAtStartStaysSavedThroughTheOptionsDialogAndTheExit)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // The options are written directly here, and an ofstream creates no directories, so the
    // settings folder has to exist first.
    fs::create_directories(home.Settings());
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before the program is started.
    std::ofstream(home.Settings() / "options.xml")
        << "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"3\"/>"
           "<audio><add key=\"OutputDevice\" value=\"USB Headset (unplugged)\"/>"
           "<add key=\"OutputBufferSize\" value=\"2\"/></audio></options>";

    ProgramScript script;
    // The engine has to report "Null" before the dialog opens. OK is then pressed while the device
    // in use differs from the one in the options, which is the case where the saved name could be
    // replaced.
    script.WaitFor("window", &MainWindowUp)
        .WaitFor("it plays on a device there is",
                 [](SonviaApp&) { return Sonvia::CoreImp::Get().GetEngine()->GetOutputDeviceName() == L"Null"; })
        .WaitFor("audio options from the Tools menu", [](SonviaApp&) { return ChooseToolsItem("Audio"); })
        .WaitFor("the audio page", [](SonviaApp&) { return Shown(OptionsDlg::AudioPage); })
        .Then("the large buffer, the device as shown",
              [](SonviaApp&) {
                  // No track event is sent this time, so the 3 expected in the file has to come
                  // from the slider's position at the moment of OK.
                  Audio()->GetBufferSizeSlider()->SetValue(3);
                  Press(Dialog(), wxID_OK);
              })
        .WaitFor("hidden", [](SonviaApp&) { return !Dialog()->IsShown(); })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(120000);
    for (const char* step : {"ok it plays on a device there is", "ok the audio page", "ok hidden"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << outcome.Describe();

    const std::string options = ReadWhole(home.Settings() / "options.xml");
    EXPECT_NE(std::string::npos, options.find("<add key=\"OutputDevice\" value=\"USB Headset (unplugged)\""))
        << options;
    // This gives the check of the device its worth: the file began with 2, so a 3 shows that it
    // was written again, and the headset's name came through that writing rather than through an
    // untouched file.
    EXPECT_NE(std::string::npos, options.find("<add key=\"OutputBufferSize\" value=\"3\"")) << options;
}


// A sound system that never answers (the stand-in holds its start, or the
// opening of its device): the window comes up and plays a song to no
// device, one box tells it with the device's name, the options dialog's
// list says the same instead of freezing, and the close ends the program
// with 0, leaving the held call behind.
struct NotAnsweringStart {
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters, digits and underscores.
    const char* name;
    const char* mode;
    const char* saved;  // the options' device; null: a first start, no options
    const char* told;   // how the box names the device
    const char* held;   // the stand-in's call that never returns
};

// GoogleTest finds this through the namespace of the type and prints the case by its name; without
// it a failure would show the bytes of the struct.
void PrintTo(const NotAnsweringStart& c, std::ostream* os)
{
    *os << c.name;
}

bool Playing()
{
    Sonvia::Services::Engine* engine = Sonvia::CoreImp::Get().GetEngine();
    // The time has to have moved past zero, so a song that was started but does not advance does
    // not count. A missing engine counts as not playing, which lets a script ask early in the
    // start.
    return engine != nullptr && engine->IsPlaying() && engine->GetCurrentTime() > 0;
}

std::string WriteSong(const ProgramHome& home)
{
    const std::string song = (home.Root() / "song.wav").string();
    // 30 * 44100 is 1323000 frames, which at 44100 a second makes 30 seconds of stereo. The check
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value; the path
    // is returned even if the writing failed.
    EXPECT_EQ("", sonvia::input::test::WriteWav(song, sonvia::input::test::MakeSignal(30 * 44100, 2), 2, 44100));
    return song;
}

class SoundSystemNotAnswering : public ::testing::TestWithParam<NotAnsweringStart> {};

TEST_P(SoundSystemNotAnswering, TheWindowPlaysOneBoxTellsItTheListSaysItAndTheCloseEnds)
{
    const NotAnsweringStart& c = GetParam();
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path notes = home.Root() / "sound-notes";
    fs::create_directories(notes);
    home.SetEnvironment("SONVIA_TEST_SOUND_SYSTEM", c.mode);
    home.SetEnvironment("SONVIA_TEST_SOUND_SYSTEM_NOTES", notes.string());
    // A null device means that no options file is written at all, which is what makes the case a
    // first start.
    if (c.saved != nullptr) {
        fs::create_directories(home.Settings());
        std::ofstream(home.Settings() / "options.xml")
            << "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"3\"/>"
               "<audio><add key=\"OutputDevice\" value=\"" << c.saved << "\"/></audio></options>";
    }

    ProgramScript script;
    // The script waits for the engine's NotAnswering state before it opens the dialog, so the list
    // is looked at when the answer is already known. The last wait for Playing comes after OK, so
    // accepting the dialog in this state must not stop the song.
    script.WaitFor("window", &MainWindowUp, 60000)
        .WaitFor("a song plays", [](SonviaApp&) { return Playing(); }, 60000)
        .WaitFor("told",
                 [](SonviaApp&) {
                     return Sonvia::CoreImp::Get().GetEngine()->GetOutputDevicesState() ==
                            Sonvia::Services::Engine::OutputDevices::NotAnswering;
                 },
                 60000)
        .WaitFor("audio options from the Tools menu", [](SonviaApp&) { return ChooseToolsItem("Audio"); })
        .WaitFor("the audio page", [](SonviaApp&) { return Shown(OptionsDlg::AudioPage); })
        .WaitFor("the list says the sound system did not answer",
                 [](SonviaApp&) {
                     // The message has to be the one entry, selected, in a disabled control, so
                     // that it can be read but not chosen like a device.
                     wxComboBox* devices = Audio()->GetDeviceChoice();
                     return devices->GetCount() == 1 && devices->GetString(0) == AudioOptions::kNoDeviceAnswered &&
                            devices->GetSelection() == 0 && !devices->IsEnabled();
                 })
        .Then("OK", [](SonviaApp&) { Press(Dialog(), wxID_OK); })
        .WaitFor("hidden", [](SonviaApp&) { return !Dialog()->IsShown(); })
        .WaitFor("still playing", [](SonviaApp&) { return Playing(); })
        .Close();
    // The song is handed over with the start of the program; no step of this script loads it.
    const ProgramOutcome outcome = ChildProgram(home, script, {WriteSong(home)}).Run(180000);
    for (const char* step : {"ok window", "ok a song plays", "ok told", "ok the list says the sound system did not answer",
                             "ok hidden", "ok still playing"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_TRUE(outcome.finished && outcome.exited && outcome.exitCode == 0) << outcome.Describe();
    // For the first start the middle of the text reads "asked for the default output device.
    // Sonvia plays to no device"; in the other cases the quoted name of the saved device stands
    // there.
    const std::string box = std::string("dialog SONVIA Message: The sound system did not answer when Sonvia asked for ") +
                            c.told + ". Sonvia plays to no device until it is started again.";
    // Counting the notes, rather than asking for one, also fails the test when the same box comes
    // up twice.
    EXPECT_EQ(1, std::count(outcome.notes.begin(), outcome.notes.end(), box)) << outcome.Describe();
    EXPECT_TRUE(fs::exists(notes / c.held)) << "the stand-in held " << c.held;

    // The choice is the user's until a start that hears from the sound system.
    const std::string options = ReadWhole(home.Settings() / "options.xml");
    // OK was pressed with the message selected in the list, so this also shows that the message
    // was not saved as a device. The null of a first start is replaced before the concatenation,
    // as adding a null pointer to a std::string is undefined.
    EXPECT_NE(std::string::npos, options.find(std::string("<add key=\"OutputDevice\" value=\"") +
                                              (c.saved != nullptr ? c.saved : "") + "\""))
        << options;
}

// With "hang-start" the held call is Pa_Initialize, with "hang-open" it is Pa_OpenStream. The
// device macro is joined to the literals beside it, so it has to stay a string literal.
INSTANTIATE_TEST_SUITE_P(
    Starts, SoundSystemNotAnswering,
    ::testing::Values(
        NotAnsweringStart{"ItsStartWithTheDeviceSaved", "hang-start", SONVIA_TEST_SOUND_SYSTEM_DEVICE,
                          "the output device \"" SONVIA_TEST_SOUND_SYSTEM_DEVICE "\"", "Pa_Initialize"},
        NotAnsweringStart{"ItsStartAtAFirstStart", "hang-start", nullptr, "the default output device", "Pa_Initialize"},
        NotAnsweringStart{"TheOpeningOfItsDevice", "hang-open", SONVIA_TEST_SOUND_SYSTEM_DEVICE,
                          "the output device \"" SONVIA_TEST_SOUND_SYSTEM_DEVICE "\"", "Pa_OpenStream"}),
    [](const ::testing::TestParamInfo<NotAnsweringStart>& info) { return std::string(info.param.name); });

// The options dialog shows the devices, and then a song's play finds the
// sound system not answering the opening of its device: the list says so
// instead of offering the devices, which only "Null" could play on now.
TEST(OptionsProgram, TheShownListSaysSoOnceTheSoundSystemIsFoundNotAnswering)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.SetEnvironment("SONVIA_TEST_SOUND_SYSTEM", "hang-open");
    fs::create_directories(home.Settings());
    std::ofstream(home.Settings() / "options.xml")
        << "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"3\"/>"
           "<audio><add key=\"OutputDevice\" value=\"" SONVIA_TEST_SOUND_SYSTEM_DEVICE "\"/></audio></options>";
    // Written before the program starts and loaded by a step later: the opening of the device is
    // what hangs, so the dialog must show its list before a song plays.
    const std::wstring song = Sonvia::Helpers::FromUtf8(WriteSong(home));
    // Looks the control up at each use, so the script can be put together here, before any dialog
    // exists.
    auto devices = [] { return Audio()->GetDeviceChoice(); };
    ProgramScript script;
    // The dialog stays open from the first look at the list to the second. The change from two
    // enabled entries to one disabled entry therefore has to reach a list that is already shown,
    // not one filled again on opening.
    script.WaitFor("window", &MainWindowUp, 60000)
        .WaitFor("listed",
                 [](SonviaApp&) {
                     return Sonvia::CoreImp::Get().GetEngine()->GetOutputDevicesState() ==
                            Sonvia::Services::Engine::OutputDevices::Listed;
                 },
                 60000)
        .WaitFor("audio options from the Tools menu", [](SonviaApp&) { return ChooseToolsItem("Audio"); })
        .WaitFor("the audio page", [](SonviaApp&) { return Shown(OptionsDlg::AudioPage); })
        .WaitFor("the list offers the devices",
                 [devices](SonviaApp&) { return devices()->GetCount() == 2 && devices()->IsEnabled(); })
        .Then("a song", [song](SonviaApp&) { Sonvia::CoreImp::Get().GetEngine()->LoadFile(song); })
        .WaitFor("the list says the sound system did not answer",
                 [devices](SonviaApp&) {
                     return devices()->GetCount() == 1 && devices()->GetString(0) == AudioOptions::kNoDeviceAnswered &&
                            !devices()->IsEnabled();
                 },
                 60000)
        .Then("OK", [](SonviaApp&) { Press(Dialog(), wxID_OK); })
        .WaitFor("hidden", [](SonviaApp&) { return !Dialog()->IsShown(); })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    for (const char* step : {"ok the list offers the devices", "ok the list says the sound system did not answer",
                             "ok hidden"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_TRUE(outcome.finished && outcome.exited && outcome.exitCode == 0) << outcome.Describe();
}

// With "Null" chosen no sound library is started at all, neither at the
// start, nor to play, nor at the close: under a sound system whose start
// never returns the program starts, plays and closes as ever.
TEST(OptionsProgram, WithNullChosenNoSoundLibraryIsStarted)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path notes = home.Root() / "sound-notes";
    fs::create_directories(notes);
    home.SetEnvironment("SONVIA_TEST_SOUND_SYSTEM", "hang-start");
    home.SetEnvironment("SONVIA_TEST_SOUND_SYSTEM_NOTES", notes.string());
    home.WriteNullOutputOptions();
    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000)
        .WaitFor("a song plays", [](SonviaApp&) { return Playing(); }, 60000)
        .WaitFor("no sound library is loaded",
                 [](SonviaApp&) {
                     // The step runs inside the program, so "self" is the program and the file
                     // lists the libraries mapped into it. Part of a name is enough, so the
                     // version at the end of a library's file name does not matter.
                     std::ifstream maps("/proc/self/maps");
                     std::string line;
                     while (std::getline(maps, line)) {
                         if (line.find("libportaudio") != std::string::npos || line.find("libjack") != std::string::npos)
                             return false;
                     }
                     return true;
                 },
                 1000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {WriteSong(home)}).Run(120000);
    EXPECT_TRUE(outcome.HasNote("ok a song plays")) << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("ok no sound library is loaded")) << outcome.Describe();
    EXPECT_TRUE(outcome.finished && outcome.exited && outcome.exitCode == 0) << outcome.Describe();
    // Looked at after the program has ended, so the close is covered as well as the start and the
    // play. The folder has to exist by now, as is_empty throws on a missing path.
    EXPECT_TRUE(fs::is_empty(notes)) << "a call of the sound system was made";
    // Compares the beginning alone, so the box is caught whichever device it names.
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog SONVIA Message: The sound system")) << outcome.Describe();
}

// A close the user asks for while the sound system does not answer the
// opening of the device the options name (a song playing from the start), or
// while the box that tells it is up, ends the program with 0: the close box
// (as a window manager asks: the toolkit drops it while a box is up) or
// Ctrl+Q on the window on top (the box, which has no use for it).
void CloseBox(SonviaApp& app)
{
    // Goes to the main form even when a box is on top of it.
    Sonvia::Testing::SendCloseBox(*app.GetMainForm());
}

void CtrlQ(SonviaApp&)
{
    // The window found is used without a null test, so a window must be on the screen; the
    // script's wait for the main window comes before this.
    Sonvia::Testing::PressWithControl(*Sonvia::Testing::TopWindowOnScreen(), XK_q);
}

struct CloseWhileNotAnswering {
    const char* name;
    // Chooses what the script waits for before it closes: the box on the screen, or the call being
    // held.
    bool boxUp;
    // A plain function pointer with the signature of a script step, so it is passed to Then as it
    // is.
    void (*close)(SonviaApp&);
};

void PrintTo(const CloseWhileNotAnswering& c, std::ostream* os)
{
    *os << c.name;
}

class ClosingWhileTheSoundSystemDoesNotAnswer : public ::testing::TestWithParam<CloseWhileNotAnswering> {};

TEST_P(ClosingWhileTheSoundSystemDoesNotAnswer, EndsTheProgramWithZero)
{
    const CloseWhileNotAnswering& c = GetParam();
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    const fs::path notes = home.Root() / "sound-notes";
    fs::create_directories(notes);
    home.SetEnvironment("SONVIA_TEST_SOUND_SYSTEM", "hang-open");
    home.SetEnvironment("SONVIA_TEST_SOUND_SYSTEM_NOTES", notes.string());
    fs::create_directories(home.Settings());
    std::ofstream(home.Settings() / "options.xml")
        << "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"3\"/>"
           "<audio><add key=\"OutputDevice\" value=\"" SONVIA_TEST_SOUND_SYSTEM_DEVICE "\"/></audio></options>";
    ProgramScript script;
    // Boxes with this title are asked to be shown, since two of the cases need one on the screen
    // when the close is asked for.
    script.ShowDialogs("SONVIA Message").WaitFor("window", &MainWindowUp, 60000);
    if (c.boxUp)
        script.WaitFor("the box is up", [](SonviaApp&) { return Sonvia::UI::OpenDialogs::CountBoxes() > 0; }, 60000);
    else
        script.WaitFor("the open is held", [notes](SonviaApp&) { return fs::exists(notes / "Pa_OpenStream"); }, 60000);
    script.Then("close", c.close);
    // Nothing closes the program after that step: a close lost would keep
    // it open until the run's deadline.
    const ProgramOutcome outcome = ChildProgram(home, script, {WriteSong(home)}).Run(90000);
    // A Then step leaves "done " and its name. Without this check, a program that ended with 0
    // before the close was asked for would pass.
    EXPECT_TRUE(outcome.HasNote("done close")) << outcome.Describe();
    EXPECT_TRUE(outcome.finished && outcome.exited && outcome.exitCode == 0) << outcome.Describe();
}

// Both ways to close are paired with both moments, which makes the four cases; a new way to close
// needs an entry for each value of boxUp.
INSTANTIATE_TEST_SUITE_P(
    Closes, ClosingWhileTheSoundSystemDoesNotAnswer,
    ::testing::Values(CloseWhileNotAnswering{"TheCloseBoxWhileTheOpenIsHeld", false, &CloseBox},
                      CloseWhileNotAnswering{"CtrlQWhileTheOpenIsHeld", false, &CtrlQ},
                      CloseWhileNotAnswering{"TheCloseBoxWhileItsBoxIsUp", true, &CloseBox},
                      CloseWhileNotAnswering{"CtrlQWhileItsBoxIsUp", true, &CtrlQ}),
    [](const ::testing::TestParamInfo<CloseWhileNotAnswering>& info) { return std::string(info.param.name); });

}  // namespace
