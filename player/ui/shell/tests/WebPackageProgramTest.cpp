// The whole program given packages from the web: on a server that accepts and
// never answers, the window works meanwhile, a song a later start hands over
// plays, and SIGTERM ends the program at once with 0; a package larger than
// any of its kind is refused with its address and leaves no file behind.
#include "FileSystemPath.h"
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"
#include "WebProgramTesting.h"

#include "MainForm.h"
#include "SonviaApp.h"

#include "SkinManager.h"
#include "SyncManager.h"
#include "TestMedia.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "events/StatusEventArgs.h"
#include "helpers/Utf8Text.h"
#include "services/StatusManager.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <wx/event.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::Plays;
using Sonvia::Testing::PressWatch;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;

namespace {

// Counts the message boxes the program is told to show.
class ToldCount : public Sonvia::API::IEventHandler {
public:
    // Subscribed to the status manager's StatusChanged, it gets every kind of status there is, and
    // counts those of kind Message. The scripts wait on the count to learn that a refusal was
    // told.
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        // Arguments of another type give null here and are passed over.
        auto* status = dynamic_cast<Sonvia::StatusEventArgs*>(args);
        if (status != nullptr && status->Kind == Sonvia::StatusEventArgs::Message)
            ++count;
        return 0;
    }
    // Goes up and is not set back: a script with two refusals waits for 1, then for 2.
    int count = 0;
    SONVIA_RESERVED_SLOTS
};

// No manager counts as not fetching. A wait for the end of a fetch therefore needs a second
// condition, such as the told count or the loaded location, or it could be met before the fetch
// began.
bool Fetching()
{
    Sonvia::Services::SyncManager* sync = Sonvia::CoreImp::Get().GetSyncManager();
    return sync != nullptr && sync->IsFetching();
}

// A second start of the program with `argument`, handing it over; its exit
// status is written to `exitFile` once it ended.
class Handover {
public:
    // Starts nothing yet: the test sets up the address and exit file before the run, and a script
    // step calls Start when its turn comes.
    Handover(ProgramHome& home, std::string argument, fs::path exitFile)
        : mHome(home), mArgument(std::move(argument)), mExitFile(std::move(exitFile))
    {
    }
    // Must come before Ended, which uses the process made here. A further call would replace that
    // process with a new one.
    void Start(const std::string& prefix)
    {
        mProcess = std::make_unique<Sonvia::Testing::ProgramProcess>(SONVIA_PROGRAM,
                                                                     std::vector<std::string>{mArgument}, mHome);
        mProcess->SetOutputPrefix(prefix);
        mProcess->Start();
    }
    // Made for polling from a WaitFor step: false while the process runs, true once it ended and
    // its status is written.
    bool Ended()
    {
        // Does not block, as the program being scripted has to go on working to take over what
        // this process hands it.
        if (!mProcess->WaitForExit(0))
            return false;
        // A process that did not exit normally has no exit code to give, so -1 is written and a
        // later comparison with "0" fails.
        std::ofstream(mExitFile) << (mProcess->ExitedNormally() ? mProcess->ExitCode() : -1);
        return true;
    }

private:
    // Held by reference, so the home must still exist when Start is called.
    ProgramHome& mHome;
    std::string mArgument;
    fs::path mExitFile;
    std::unique_ptr<Sonvia::Testing::ProgramProcess> mProcess;
};

// Holds the request without a reply until the other side closes. The ten minutes outlast the run's
// 180 seconds, so a fetch that ends during the run was not ended by the server.
void Hang(const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply)
{
    reply.waitForClose(std::chrono::minutes(10));
}

// The .sna address is the program's own argument, the .sns address comes through a second start
// and the song through a third. Both handovers must be taken while a fetch is pending, and the
// last wait before SIGTERM makes sure that one still is.
TEST(WebPackageProgram, PackagesOnASilentServerLeaveTheWindowWorkingAHandedSongPlaysAndSigtermEndsIt)
{
    sonvia::test::LocalHttpServer server;
    server.route("/silent/Live.sns", Hang);
    server.route("/silent/Trip.sna", Hang);
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    // No time limit on transfers: only the close can end the fetches.
    home.SetAppSetting("TotalTimeout", "0");
    const fs::path music = home.Root() / "home" / "Music";
    fs::create_directories(music);
    // Static for the script's lambdas, which capture nothing; set on a line of its own so that a
    // repeated test does not keep the path of an earlier home.
    static std::string song;
    song = (music / "handed.wav").string();
    // 30 * 44100 frames at 44100 a second last 30 seconds. Without the file the later steps make
    // no sense, so a failure to write it ends the test here.
    ASSERT_EQ("", sonvia::input::test::WriteWav(song, sonvia::input::test::MakeSignal(30 * 44100, 2), 2, 44100));
    static std::unique_ptr<Handover> echoverse;
    static std::unique_ptr<Handover> songStart;
    // Each handover has its own exit file, so that one start's status cannot overwrite the
    // other's.
    echoverse = std::make_unique<Handover>(home, server.url("/silent/Live.sns"), home.Root() / "echoverse-exit.txt");
    songStart = std::make_unique<Handover>(home, song, home.Root() / "song-exit.txt");
    static PressWatch presses;

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000)
        .WaitFor("the first argument's package is on its way", [](SonviaApp&) { return Fetching(); })
        .Then("hand over an Echoverse", [](SonviaApp&) { echoverse->Start("echoverse-"); })
        .WaitFor("the Echoverse's start ended", [](SonviaApp&) { return echoverse->Ended(); }, 60000)
        .Then("watch the pointer", [](SonviaApp&) { wxEvtHandler::AddFilter(&presses); })
        .Click("mTaskPanel")
        .WaitFor("the click arrived", [](SonviaApp&) { return presses.pressed; })
        .Then("hand over a song",
              [](SonviaApp&) {
                  // The press has been seen, so the filter has done its work and leaves the event
                  // loop before the next step.
                  wxEvtHandler::RemoveFilter(&presses);
                  songStart->Start("song-");
              })
        .WaitFor("the handed song plays", [](SonviaApp&) { return Plays(song); }, 30000)
        .WaitFor("the song's start ended", [](SonviaApp&) { return songStart->Ended(); }, 60000)
        .WaitFor("the packages are still on their way", [](SonviaApp&) { return Fetching(); })
        .Then("terminate", [](SonviaApp&) { ::raise(SIGTERM); });
    // The generous deadline only fails a run that hangs.
    const ProgramOutcome outcome = ChildProgram(home, script, {server.url("/silent/Trip.sna")}).Run(180000);
    for (const char* step :
         {"ok window", "ok the first argument's package is on its way", "ok the Echoverse's start ended",
          "ok the click arrived", "ok the handed song plays", "ok the song's start ended",
          "ok the packages are still on their way"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    // Taking the address over must not wait for the fetch: the second start exits with 0 although
    // its package is still held by the server.
    EXPECT_EQ("0", Sonvia::Testing::ReadFileText(home.Root() / "echoverse-exit.txt"));
    EXPECT_EQ("0", Sonvia::Testing::ReadFileText(home.Root() / "song-exit.txt"));
    EXPECT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog SONVIA Message")) << "a close ends the fetches untold";
    EXPECT_TRUE(server.waitForRequests(1, std::chrono::seconds(0)));
    // Both folders must exist, as directory_iterator throws on a missing one. The names are
    // searched for a part, so a copy with something added before or after the package's name is
    // found too.
    for (const fs::path& folder : {home.UserData() / "skins", home.UserData() / "temp"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(std::string::npos, name.find("Trip")) << name;
            EXPECT_EQ(std::string::npos, name.find("Live")) << name;
            EXPECT_EQ(std::string::npos, name.find("package-")) << "a fetch's copy goes with it: " << name;
        }
    }
}

// Two packages are refused one after the other, each through its own second start. The program
// itself goes on and is closed by the script, so a refusal must not end it or change its exit
// code.
TEST(WebPackageProgram, APackageLargerThanAnyOfItsKindIsRefusedWithItsAddressAndLeavesNoFile)
{
    sonvia::test::LocalHttpServer server;
    // Announced beyond the limit: refused before any byte of it is kept.
    const auto huge = [](std::size_t bytes) {
        // The size is captured by value, since the server calls this handler after the call to
        // huge has returned.
        return [bytes](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
            // The head is written by hand, so that the length is announced before any of the body
            // is sent.
            reply.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       std::to_string(bytes) + "\r\nConnection: close\r\n\r\n");
            const std::string block(64 * 1024, 'x');
            // Stops early when send fails, as it does once the program has hung up. Otherwise
            // whole blocks go out until the announced length is reached: for 131,073 bytes they
            // start at 0, 65,536 and 131,072, three blocks, the last running past the end.
            for (std::size_t sent = 0; sent < bytes && reply.send(block); sent += block.size()) {
            }
        };
    };
    // One byte over the limit is the smallest size to be refused, so the test covers the boundary
    // itself.
    server.route("/big/huge300.sns", huge(Sonvia::Services::SyncManager::MaxEchoverseBytes + 1));
    server.route("/big/Huge.sna", huge(Sonvia::Services::SyncManager::MaxAddOnPackageBytes + 1));
    const std::string echoverseUrl = server.url("/big/huge300.sns");
    const std::string packageUrl = server.url("/big/Huge.sna");
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    static std::unique_ptr<Handover> echoverse;
    static std::unique_ptr<Handover> package;
    echoverse = std::make_unique<Handover>(home, echoverseUrl, home.Root() / "echoverse-exit.txt");
    package = std::make_unique<Handover>(home, packageUrl, home.Root() / "package-exit.txt");
    // Static, as the subscription keeps its address while the program runs and the lambdas use it
    // without a capture.
    static ToldCount told;

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000)
        .Then("listen and hand over an Echoverse",
              [](SonviaApp&) {
                  // Subscribed before the handover, so that a quick refusal is not missed.
                  Sonvia::CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(&told);
                  echoverse->Start("echoverse-");
              })
        .WaitFor("the Echoverse's start ended", [](SonviaApp&) { return echoverse->Ended(); }, 60000)
        .WaitFor("the Echoverse is told", [](SonviaApp&) { return told.count == 1 && !Fetching(); }, 30000)
        .Then("hand over an add-on package", [](SonviaApp&) { package->Start("package-"); })
        .WaitFor("the package's start ended", [](SonviaApp&) { return package->Ended(); }, 60000)
        .WaitFor("the package is told", [](SonviaApp&) { return told.count == 2 && !Fetching(); }, 30000)
        .Then("stop listening",
              [](SonviaApp&) { Sonvia::CoreImp::Get().GetStatusManager()->StatusChanged.Unsubscribe(&told); })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    // The told steps ask for an exact count and for no fetch under way. A second message about the
    // same package would make the count 2 and fail the first of them, unless it came after that
    // step had passed.
    for (const char* step : {"ok window", "ok the Echoverse's start ended", "ok the Echoverse is told",
                             "ok the package's start ended", "ok the package is told"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    // The whole text is compared, with the address as it was handed over, so that the user can
    // tell which package was refused.
    EXPECT_TRUE(outcome.HasNote("dialog SONVIA Message: The Echoverse \"" + echoverseUrl +
                                "\" could not be fetched: it is larger than 256 MB, which no Echoverse is."))
        << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("dialog SONVIA Message: The package \"" + packageUrl +
                                "\" could not be fetched: it is larger than 1024 MB, which no package is."))
        << outcome.Describe();
    for (const fs::path& folder : {home.UserData() / "skins", home.UserData() / "temp"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // "uge" is found in both "huge300.sns" and "Huge.sna", whatever the case of the first
            // letter.
            EXPECT_EQ(std::string::npos, name.find("uge")) << name;
            EXPECT_EQ(std::string::npos, name.find("package-")) << "a fetch's copy goes with it: " << name;
        }
    }
}

// What a server answers for an Echoverse's address that is no package is told
// and kept nowhere: the same address handed over again is fetched again and
// loads once the server has the package.
TEST(WebPackageProgram, AnAnswerThatIsNoPackageIsToldAndKeptNowhereAndItsAddressIsFetchedAgain)
{
    sonvia::test::LocalHttpServer server;
    static std::atomic<int> asked{0};
    // The static is initialised once per process, so a repeated test has to set it back, or its
    // first answer would already be the package.
    asked = 0;
    const std::string builtIn = sonvia::PathBytes(Sonvia::Services::SkinManager::DefaultSkinFile);
    // The program's own default Echoverse serves as a package known to load.
    const std::string package = Sonvia::Testing::ReadFileText(Sonvia::Testing::BuiltAppDataFolder() / builtIn);
    server.route("/web/party.sns", [package](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        // First random bytes of a package's size, then the package.
        std::string junk(package.size(), '\0');
        // The bytes depend on the index alone, so every run sends the same ones: index 0 gives 0,
        // 1 gives 187, 2 gives 119.
        for (std::size_t i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<char>((i * 2654435761u) >> 13);
        // The counter is compared before it goes up: the first request sees 0 and gets the junk,
        // later ones see 1 or more and get the package. Status, type and length are the same for
        // both, so only the content tells them apart.
        reply.sendResponse(200, asked++ == 0 ? junk : package, "application/octet-stream");
    });
    const std::string url = server.url("/web/party.sns");
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    static fs::path skins;
    skins = home.UserData() / "skins";
    static std::unique_ptr<Handover> first;
    static std::unique_ptr<Handover> again;
    // Two starts with one address; the second is made to run only after the first answer was told
    // and its fetch is over.
    first = std::make_unique<Handover>(home, url, home.Root() / "first-exit.txt");
    again = std::make_unique<Handover>(home, url, home.Root() / "again-exit.txt");
    static ToldCount told;

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000)
        .Then("listen and hand over the address",
              [](SonviaApp&) {
                  Sonvia::CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(&told);
                  first->Start("first-");
              })
        .WaitFor("the first start ended", [](SonviaApp&) { return first->Ended(); }, 60000)
        .WaitFor("the answer is told", [](SonviaApp&) { return told.count == 1 && !Fetching(); }, 30000)
        .Then("hand it over again", [](SonviaApp&) { again->Start("again-"); })
        .WaitFor("the second start ended", [](SonviaApp&) { return again->Ended(); }, 60000)
        .WaitFor("the package loads",
                 [](SonviaApp&) {
                     Sonvia::Services::SkinManager* echoverses = Sonvia::CoreImp::Get().GetSkinManager();
                     // The location becomes the file in the user's skins folder once the package
                     // is loaded, so this waits for the loading as well as for the download.
                     return !Fetching() && echoverses != nullptr &&
                            echoverses->GetCurrentLocation() == sonvia::FromPath(skins / "party.sns");
                 },
                 30000)
        .Then("stop listening",
              [](SonviaApp&) { Sonvia::CoreImp::Get().GetStatusManager()->StatusChanged.Unsubscribe(&told); })
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    for (const char* step : {"ok window", "ok the first start ended", "ok the answer is told",
                             "ok the second start ended", "ok the package loads"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("dialog SONVIA Message: What came from \"" + url +
                                "\" is no Echoverse that can be read: its first bytes are not those of a package."))
        << outcome.Describe();
    // Exactly two: the second handover asked the server again, and the junk answer was not retried
    // by itself.
    EXPECT_EQ(2, asked.load());
    // The junk was as long as the package, so the size would not show which one was kept; the full
    // content does.
    EXPECT_EQ(package, Sonvia::Testing::ReadFileText(skins / "party.sns"));
    EXPECT_FALSE(fs::exists(skins / "party.sns.bad"));
    for (const fs::directory_entry& entry : fs::directory_iterator(home.UserData() / "temp"))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("package-")) << entry.path();
}

}  // namespace

// A signed download link carries a query: the address is a package by its
// path, is fetched with its query as it stands and loads.
TEST(WebPackageProgram, APackageAddressWithAQueryIsFetchedWithItAndLoads)
{
    // The query must reach the server but stay out of the file's name: the request is for
    // "good.sns?token=abc", the file kept is "good.sns".
    sonvia::test::LocalHttpServer server;
    static std::atomic<int> signedAsks{0};
    static std::atomic<int> otherAsks{0};
    signedAsks = 0;
    otherAsks = 0;
    const std::string builtIn = sonvia::PathBytes(Sonvia::Services::SkinManager::DefaultSkinFile);
    const std::string package = Sonvia::Testing::ReadFileText(Sonvia::Testing::BuiltAppDataFolder() / builtIn);
    server.route("/v/good.sns", [package](const sonvia::test::HttpRequest& request, sonvia::test::HttpReply& reply) {
        // The condition picks one of the two counters and the increment applies to that one. Both
        // get the package, so a request without its query shows up in the counts below and not as
        // a failed download.
        ++(request.path == "/v/good.sns?token=abc" ? signedAsks : otherAsks);
        reply.sendResponse(200, package, "application/octet-stream");
    });
    const std::string url = server.url("/v/good.sns") + "?token=abc";
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    static fs::path skins;
    skins = home.UserData() / "skins";
    static std::unique_ptr<Handover> handed;
    handed = std::make_unique<Handover>(home, url, home.Root() / "handed-exit.txt");

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000)
        .Then("hand over the signed link", [](SonviaApp&) { handed->Start("handed-"); })
        .WaitFor("the start ended", [](SonviaApp&) { return handed->Ended(); }, 60000)
        .WaitFor("the package loads",
                 [](SonviaApp&) {
                     Sonvia::Services::SkinManager* echoverses = Sonvia::CoreImp::Get().GetSkinManager();
                     // Fetching alone would be false before the download starts too; the location
                     // shows that it has been completed and loaded.
                     return !Fetching() && echoverses != nullptr &&
                            echoverses->GetCurrentLocation() == sonvia::FromPath(skins / "good.sns");
                 },
                 30000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    for (const char* step : {"ok window", "ok the start ended", "ok the package loads"})
        EXPECT_TRUE(outcome.HasNote(step)) << step << "\n" << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_EQ("0", Sonvia::Testing::ReadFileText(home.Root() / "handed-exit.txt"));
    EXPECT_FALSE(outcome.HasNoteStartingWith("dialog SONVIA Message")) << outcome.Describe();
    // One request with the query and none without: the address was neither shortened first nor
    // asked for twice.
    EXPECT_EQ(1, signedAsks.load());
    EXPECT_EQ(0, otherAsks.load());
    EXPECT_EQ(package, Sonvia::Testing::ReadFileText(skins / "good.sns"));
}
