// The whole program given a large package of this machine: its check, its
// load or its install runs away from the window, which answers real input
// and offers Cancel on the status bar meanwhile; Cancel, and SIGTERM, end the
// work where it is and leave nothing half made: no visual file of the
// Echoverse, no song, row or playlist of the add-on package. The work is held
// at its step by the test, so each ending surely comes while it is under way.
#include "ChildProgram.h"
#include "FileSystemPath.h"
#include "GuiTesting.h"
#include "JobStepGate.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "WebProgramTesting.h"
#include "XvfbServer.h"

#include "MainForm.h"
#include "SonviaApp.h"

#include "SkinManager.h"
#include "TestMedia.h"
#include "ZipContainer.h"
#include "core/CoreImp.h"
#include "manager/PlaylistManager.h"
#include "services/StatusManager.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <wx/event.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::JobStepGate;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::PressWatch;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;

namespace {

// Entries are put in the order of the vector, and each caller here lists manifest.xml first. The
// bytes go in as they are, so a WAV file or a whole inner package can be an entry too.
void WritePackage(const fs::path& path, const std::vector<std::pair<std::wstring, std::string>>& entries)
{
    Sonvia::IO::ZipContainer container;
    container.Create(sonvia::FromPath(path));
    for (const auto& [name, bytes] : entries)
        container.PutNextEntry(name)->Write(bytes.data(), bytes.size());
    container.Save();
}

// An Echoverse "Many" of 200 visual files.
void WriteEchoverse(const fs::path& path)
{
    std::vector<std::pair<std::wstring, std::string>> entries = {
        {L"manifest.xml", "<manifest version=\"1.0.8.6\"><name>Many</name><uuid>u-many</uuid><roomValue>1"
                          "</roomValue><intensityValue>2</intensityValue><songs></songs><components></components>"
                          "</manifest>"}};
    // Counting from 1000 keeps the names at four digits, v1000.png to v1199.png, so each begins
    // with "v1", which the check at the end of the test searches for. The step v1020.png is the
    // 21st of them, with twenty before it and 179 after.
    for (int n = 0; n < 200; ++n)
        entries.emplace_back(L"visual/v" + std::to_wstring(1000 + n) + L".png", "seventeen bytes!!");
    WritePackage(path, entries);
}

// An add-on package "Cut" of six songs, the first paired with its Echoverse "Cut".
void WriteAddOn(const fs::path& path, const fs::path& scratch)
{
    std::string manifest = "<PackageManifest version=\"1\" name=\"Cut\" id=\"7c1e4f0a-2b3d-4e5f-8a9b-0c1d2e3f4a5b\">"
                           "<mPlaylist>";
    // The manifest has to be the first entry, but its text grows with the songs below, so it
    // starts empty and is filled in through entries[0] once the loop is done.
    std::vector<std::pair<std::wstring, std::string>> entries = {{L"manifest.xml", std::string()}};
    fs::create_directories(scratch);
    const fs::path room = scratch / "Cut.sns";
    // The inner Echoverse is written to the scratch folder first because its bytes are needed
    // whole, as the entry Cut.sns of the outer package.
    WritePackage(room, {{L"manifest.xml", "<manifest version=\"1.0.8.6\"><name>Cut</name><uuid>u-cut</uuid>"
                                          "<roomValue>1</roomValue><intensityValue>2</intensityValue><songs></songs>"
                                          "<components></components></manifest>"}});
    for (int n = 1; n <= 6; ++n) {
        const std::string song = "s" + std::to_string(n) + ".wav";
        // Item 1 names s1.wav and, beside the song, Cut.sns as its skin; items 2 to 6 name a song
        // only. The locations must equal the entry names added below.
        manifest += "<item><song><location>" + song + "</location></song>" +
                    (n == 1 ? "<skin><location>Cut.sns</location></skin>" : "") + "</item>";
        const fs::path file = scratch / song;
        // WriteWav answers with an empty string when it succeeds, so a failure shows its text in
        // the test's output.
        EXPECT_EQ("", sonvia::input::test::WriteWav(file.string(), sonvia::input::test::MakeSignal(44100, 2), 2, 44100));
        entries.emplace_back(Sonvia::Helpers::FromUtf8(song), Sonvia::Testing::ReadFileText(file));
        if (n == 1)
            entries.emplace_back(L"Cut.sns", Sonvia::Testing::ReadFileText(room));
    }
    entries[0].second = manifest + "</mPlaylist></PackageManifest>";
    WritePackage(path, entries);
}

// How many rows the query counts in the program's library.
int Count(const fs::path& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    // Stays -1 when the file can't be opened, a table is missing or no row comes back. The checks
    // expect exactly 0, so a library that was never made can't pass for one without leftovers.
    // Opening read-only also keeps SQLite from creating an empty file.
    int count = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        // Finalizing a null statement does nothing, so a failed prepare may come here too. It must
        // precede the close, which refuses while a statement is still open.
        sqlite3_finalize(statement);
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on either path;
    // closing null is harmless.
    sqlite3_close(db);
    return count;
}

// The status bar's Cancel while it is shown; null otherwise.
wxWindow* CancelTool(wxWindow* window)
{
    // Lets StatusBarCancel pass on what FindWindowByName returns, which is null while there is no
    // such panel.
    if (window == nullptr)
        return nullptr;
    // The space after "Cancel" is part of the match, so a plain "Cancel" label doesn't count.
    // IsShownOnScreen also asks the parents, so a tool inside a hidden panel isn't taken as
    // offered.
    if (window->GetLabel().StartsWith("Cancel ") && window->IsShownOnScreen())
        return window;
    for (wxWindow* child : window->GetChildren()) {
        if (wxWindow* found = CancelTool(child))
            return found;
    }
    return nullptr;
}

// Searches below the status panel only, so a Cancel elsewhere in the program is never found. Null
// is an answer of its own: the script reads it as no work being offered for cancelling.
wxWindow* StatusBarCancel()
{
    return CancelTool(wxWindow::FindWindowByName("mStatusPanel"));
}

// One way for the work to end: which package is given, where its work is held and what ends it.
// `what` also becomes the test's name through CaseName.
struct Case {
    const char* what;
    bool addOn;
    const wchar_t* step;  // where the work is held
    bool cancel;          // Cancel on the status bar, else SIGTERM
};

// GoogleTest finds this by argument lookup and prints the description instead of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

// GoogleTest takes only letters, digits and underscores in a test name, so "an Echoverse in its
// check, closed" becomes "an_Echoverse_in_its_check__closed". Two cases must still differ after
// that, as names have to be unique.
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class PackageWorkProgram : public testing::TestWithParam<Case> {};

TEST_P(PackageWorkProgram, TheWindowAnswersAndTheEndedWorkLeavesNothingHalfMade)
{
    const Case& c = GetParam();
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path package = home.Root() / "home" / "Downloads" / (c.addOn ? "Cut.sna" : "Many.sns");
    fs::create_directories(package.parent_path());
    if (c.addOn)
        WriteAddOn(package, home.Root() / "scratch");
    else
        WriteEchoverse(package);

    // Made before the program's process is forked from this one: its copy
    // holds the program's work at the step.
    static std::unique_ptr<JobStepGate> gate;
    // The second text names the work to hold and quotes the package, so it must agree with the
    // file name and the manifest's name chosen above. The gate, like the other statics here, is
    // reached by lambdas without captures and outlives a case, so each case sets it anew.
    gate = std::make_unique<JobStepGate>(c.step, c.addOn ? L"Installing \"Cut\"" : L"Loading Echoverse \"Many.sns\"");
    static PressWatch presses;
    presses.pressed = false;
    static fs::path visual;
    visual = home.UserData() / "visual";

    ProgramScript script;
    // The filter goes in before the click, or the press could pass unseen. The click is made while
    // the gate holds the work, so its arrival shows that the window's event loop isn't waiting for
    // that work.
    script.WaitFor("window", &MainWindowUp, 60000)
        .WaitFor("the work is held at its step", [](SonviaApp&) { return gate->IsHeld(); }, 60000)
        .Then("watch the pointer", [](SonviaApp&) { wxEvtHandler::AddFilter(&presses); })
        .Click("mTaskPanel")
        .WaitFor("the click arrived", [](SonviaApp&) { return presses.pressed; })
        .Then("stop watching", [](SonviaApp&) { wxEvtHandler::RemoveFilter(&presses); })
        .WaitFor("the status bar offers Cancel", [](SonviaApp&) { return StatusBarCancel() != nullptr; });
    if (c.cancel) {
        script
            .Then("click Cancel",
                  [](SonviaApp&) {
                      // The step before has waited until the tool is there, so it isn't null here.
                      // The pointer is moved to the middle of the tool and clicked, as a user
                      // would do it.
                      const wxRect rect = StatusBarCancel()->GetScreenRect();
                      wxUIActionSimulator pointer;
                      pointer.MouseMove(rect.GetX() + rect.GetWidth() / 2, rect.GetY() + rect.GetHeight() / 2);
                      pointer.MouseClick();
                  })
            .WaitFor("the work ended", [](SonviaApp&) { return gate->HasGone() && gate->Stopped(); })
            .WaitFor("no work is left", [](SonviaApp&) {
                // Closing waits until both managers are idle and the tool is gone, so that it is
                // Cancel that ended the work and not the program's exit.
                Sonvia::CoreImp& core = Sonvia::CoreImp::Get();
                return !core.GetSkinManager()->IsLoading() && !core.GetPlaylistManager()->IsInstallingPackages() &&
                       StatusBarCancel() == nullptr;
            })
            .Close();
    } else {
        // Raised inside the program itself, with the work still held at its step.
        script.Then("terminate", [](SonviaApp&) { ::raise(SIGTERM); });
    }
    // The generous deadline only fails a run that hangs.
    const ProgramOutcome outcome = ChildProgram(home, script, {package.string()}).Run(180000);
    gate.reset();
    // Only the steps that both endings share; the ones after Cancel are in the script of the
    // cancelled cases alone.
    for (const char* step : {"ok window", "ok the work is held at its step", "ok the click arrived",
                             "ok the status bar offers Cancel"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    if (c.cancel) {
        EXPECT_TRUE(outcome.HasNote("ok no work is left")) << outcome.Describe();
    }
    EXPECT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    // Holds for SIGTERM as well: the program has to end by itself with 0, not be killed by the
    // signal.
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog SONVIA Message")) << "work the user ended is not told";

    const fs::path database = home.UserData() / "SONVIA.db";
    if (c.addOn) {
        // An install leaves traces in three places: the music folder, the skins folder and the
        // library's tables. With the work held at s3.wav, the entries s1.wav, Cut.sns and s2.wav
        // come before it in the package.
        EXPECT_FALSE(fs::exists(home.Root() / "home" / "Music" / "SONVIA" / "Cut"));
        EXPECT_FALSE(fs::exists(home.UserData() / "skins" / "Cut.sns"));
        EXPECT_EQ(0, Count(database, "SELECT COUNT(*) FROM PLAYLIST WHERE NAME = 'Cut'"));
        EXPECT_EQ(0, Count(database, "SELECT COUNT(*) FROM SONG WHERE LOCATION LIKE '%/Cut/%'"));
        EXPECT_EQ(0, Count(database, "SELECT COUNT(*) FROM SKIN WHERE LOCATION LIKE '%/Cut.sns'"));
    } else {
        // Searches the folder at any depth for names containing "v1", which all 200 files of the
        // package have.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(visual))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find("v1")) << entry.path();
        // Looks beside the visual folder for names with "visual." in them, such as a copy under a
        // suffix. The folder itself has no dot and doesn't match.
        for (const fs::directory_entry& entry : fs::directory_iterator(visual.parent_path()))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find("visual.")) << entry.path();
        EXPECT_EQ(0, Count(database, "SELECT COUNT(*) FROM SKIN WHERE UUID = 'u-many'"));
    }
}

// The step must be one that the chosen package has: v1020.png is in the Echoverse only, s3.wav in
// the add-on only, while "check" is used with both.
const Case Cases[] = {
    {"an Echoverse in its check, closed", false, L"check", false},
    {"an Echoverse half read, closed", false, L"visual/v1020.png", false},
    {"an Echoverse half read, cancelled", false, L"visual/v1020.png", true},
    {"an add-on package in its check, closed", true, L"check", false},
    {"an add-on package half installed, closed", true, L"s3.wav", false},
    {"an add-on package half installed, cancelled", true, L"s3.wav", true},
};
INSTANTIATE_TEST_SUITE_P(Endings, PackageWorkProgram, testing::ValuesIn(Cases), CaseName);

}  // namespace
