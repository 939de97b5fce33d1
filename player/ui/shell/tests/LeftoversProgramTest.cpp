// What a run of the program that does not end leaves of its own temporary
// files: killed while fetches from the web are under way, it leaves their
// copies, which the next start that is the player removes, each told in the
// log; a start that only hands its arguments to the running player removes
// nothing of that player's. Every kind of such file a killed run can leave is
// removed by its exact name, in its own folder, and nothing of a name like
// it, in another folder, a folder or a link of that name.
#include "ChildProgram.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "SonviaApp.h"

#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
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

namespace {

const char* const RemovedLine = "Start: removed \"";

// The paths the log tells removed at a start, as often as it tells each.
// The files the log tells removed inside `inside` (the program's own folder
// is shared with the other tests, whose starts plant and remove files there).
std::multiset<std::string> ToldRemoved(const std::string& log, const fs::path& inside)
{
    const std::string prefix = inside.string() + "/";
    std::multiset<std::string> told;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(RemovedLine);
        if (at == std::string::npos)
            continue;
        const size_t from = at + std::string(RemovedLine).size();
        const size_t to = line.find("\", a temporary file", from);
        if (to != std::string::npos && line.compare(from, prefix.size(), prefix) == 0)
            told.insert(line.substr(from, to - from));
    }
    return told;
}

// The names in the temporary folder the fetches of packages and lists make.
std::vector<std::string> FetchCopies(const fs::path& temporary)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(temporary, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("package-", 0) == 0 || name.rfind("playlist-", 0) == 0)
            found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

size_t Starting(const std::vector<std::string>& names, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& name : names)
        count += name.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

void Hang(const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply)
{
    reply.waitForClose(std::chrono::minutes(10));
}

// A second start of the real program with one argument, which it hands to
// the running player; its exit status goes to `exitFile` once it ended.
class Handover {
public:
    Handover(ProgramHome& home, std::string argument, fs::path exitFile)
        : mHome(home), mArgument(std::move(argument)), mExitFile(std::move(exitFile))
    {
    }
    void Start()
    {
        mProcess = std::make_unique<Sonvia::Testing::ProgramProcess>(SONVIA_PROGRAM,
                                                                     std::vector<std::string>{mArgument}, mHome);
        mProcess->SetOutputPrefix("handover-");
        mProcess->Start();
    }
    bool Ended()
    {
        if (!mProcess->WaitForExit(0))
            return false;
        std::ofstream(mExitFile) << (mProcess->ExitedNormally() ? mProcess->ExitCode() : -1);
        return true;
    }

private:
    ProgramHome& mHome;
    std::string mArgument;
    fs::path mExitFile;
    std::unique_ptr<Sonvia::Testing::ProgramProcess> mProcess;
};

TEST(Leftovers, AStartRemovesTheCopiesOfTheFetchesOfARunKilledMeanwhile)
{
    sonvia::test::LocalHttpServer server;
    server.route("/held/Live.sns", Hang);
    server.route("/held/road.m3u", Hang);
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    // No time limit on transfers: they are under way as long as the run is.
    home.SetAppSetting("TotalTimeout", "0");
    static fs::path temporary;
    temporary = home.UserData() / "temp";
    static fs::path left;
    left = home.Root() / "left.txt";
    static std::unique_ptr<Handover> list;
    list = std::make_unique<Handover>(home, server.url("/held/road.m3u"), home.Root() / "handover-exit.txt");

    ProgramScript killed;
    killed.WaitFor("window", &MainWindowUp, 60000)
        .WaitFor("the package's copy is being written",
                 [](SonviaApp&) { return Starting(FetchCopies(temporary), "package-") == 2; }, 60000)
        .Then("hand over a list", [](SonviaApp&) { list->Start(); })
        .WaitFor("the list's start ended", [](SonviaApp&) { return list->Ended(); }, 60000)
        .WaitFor("the list's copy is being written too",
                 [](SonviaApp&) {
                     const std::vector<std::string> copies = FetchCopies(temporary);
                     return Starting(copies, "playlist-") == 2 && Starting(copies, "package-") == 2;
                 },
                 60000)
        .Then("kill", [](SonviaApp&) {
            std::ofstream out(left);
            for (const std::string& name : FetchCopies(temporary))
                out << name << "\n";
            out.close();
            ::raise(SIGKILL);
        });
    const ProgramOutcome first = ChildProgram(home, killed, {server.url("/held/Live.sns")}).Run(180000);
    list.reset();
    ASSERT_EQ(SIGKILL, first.signal) << first.Describe();
    EXPECT_EQ("0", Sonvia::Testing::ReadFileText(home.Root() / "handover-exit.txt"));
    std::vector<std::string> copies;
    std::istringstream names(Sonvia::Testing::ReadFileText(left));
    for (std::string name; std::getline(names, name);)
        copies.push_back(name);
    ASSERT_EQ(4u, copies.size()) << "a copy and its \".part\" of each fetch, none gone with the hand-over";
    ASSERT_EQ(copies, FetchCopies(temporary)) << "the killed run left them";

    ProgramScript next;
    next.WaitFor("window", &MainWindowUp, 60000).Close();
    const ProgramOutcome outcome = ChildProgram(home, next).Run(180000);
    EXPECT_TRUE(outcome.HasNote("ok window")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_EQ(std::vector<std::string>{}, FetchCopies(temporary));
    std::multiset<std::string> expected;
    for (const std::string& name : copies)
        expected.insert((temporary / name).string());
    EXPECT_EQ(expected, ToldRemoved(outcome.log, home.Root())) << outcome.log;
}

// Six of the letters and digits mkstemp puts in a name, new for each run:
// the folder of the program is shared with other tests.
std::string RandomSix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::mt19937 random(device());
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string six;
    for (int i = 0; i < 6; ++i)
        six += letters[pick(random)];
    return six;
}

enum class Kept { No, Yes };

struct Planted {
    const char* folder;
    std::string name;
    Kept kept;
};

TEST(Leftovers, AStartRemovesEachKindByItsExactNameInItsOwnFolderAndNothingLikeIt)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const std::string guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::map<std::string, fs::path> folders = {
        {"temp", home.UserData() / "temp"},
        {"skins", home.UserData() / "skins"},
        {"visual", home.UserData() / "visual"},
        {"data", home.UserData()},
        {"settings", home.Settings()},
        {"machine", home.Root() / "machine"},
        {"plugins", home.Root() / "machine" / "plugins"},
        {"trust", home.Root() / "home" / "Macromedia" / "Flash Player" / "#Security" / "FlashPlayerTrust"},
        // The program's own folder (here the test program's), where the AAC decoder add-on goes.
        {"program", fs::read_symlink("/proc/self/exe").parent_path()},
    };
    const std::string addOnCopy = ".libbass_aac.so." + RandomSix();
    const Planted planted[] = {
        // Fetched copies and their ".part", downloads, stream heads, playlists written for sharing.
        {"temp", "package-Ab3dE9.sns", Kept::No},
        {"temp", "package-Ab3dE9.sns.part", Kept::No},
        {"temp", "playlist-x1Y2z3.m3u8", Kept::No},
        {"temp", "playlist-x1Y2z3.m3u8.part", Kept::No},
        {"temp", "visual-Qq7Rr8.png.part", Kept::No},
        {"temp", "media-aB1cD2.xml", Kept::No},
        {"temp", "search-eF3gH4.xml.part", Kept::No},
        {"temp", "icon-iJ5kL6.part", Kept::No},
        {"temp", "icon-iJ5kL6.part.part", Kept::No},
        {"temp", "video-page-mN7oP8.html", Kept::No},
        {"temp", "plugin-qR9sT0", Kept::No},
        {"temp", "plugin-qR9sT0.part", Kept::No},
        {"temp", "stream-uV1wX2", Kept::No},
        {"temp", "stream-yZ3aB4.mp3", Kept::No},
        {"temp", "libbass_aac.so.part", Kept::No},
        {"temp", guid + ".xspf", Kept::No},
        {"temp", "." + guid + ".xspf.sonvia-Zx8Yw7", Kept::No},
        {"temp", ".favorities.xml.sonvia-0aZ9bY", Kept::No},
        {"temp", "package-Ab3dE.sns", Kept::Yes},
        {"temp", "package-Ab3dE9", Kept::Yes},
        {"temp", "package-Ab3dE9.sns.bak", Kept::Yes},
        {"temp", "packages-Ab3dE9.sns", Kept::Yes},
        {"temp", "Package-Ab3dE9.sns", Kept::Yes},
        {"temp", "package-Ab_dE9.sns", Kept::Yes},
        {"temp", "media.xml", Kept::Yes},
        {"temp", "search.xml", Kept::Yes},
        {"temp", "example.com.ico", Kept::Yes},
        {"temp", "libbass_aac.so", Kept::Yes},
        {"temp", "stream-uV1wX2.abcdef", Kept::Yes},
        {"temp", "favorities.xml", Kept::Yes},
        {"temp", "notes.tmp-12", Kept::Yes},
        {"temp", "favorities.xml.tmp-4242-x", Kept::Yes},
        {"temp", "favorities.xml.tmp-4242-3", Kept::Yes},
        {"temp", ".favorities.xml.sonvia-0aZ9b", Kept::Yes},
        {"temp", "0F8FAD5B-D9CB-469F-A165-70867728950E.xspf", Kept::Yes},
        {"temp", ".SONVIA.html.new", Kept::Yes},
        {"temp", ".install-qR9sT0", Kept::Yes},
        // Echoverses saved or copied in; what a user, a browser or another
        // program names like such files stays.
        {"skins", ".Party.sns.sonvia-Ab3dE9", Kept::No},
        {"skins", ".Loud.SNS.sonvia-qR9sT0", Kept::No},
        {"skins", ".Trip.sna.sonvia-uV1wX2", Kept::No},
        {"skins", "Party.sns.tmp", Kept::Yes},
        {"skins", "Loud.SNS.tmp", Kept::Yes},
        {"skins", "Party.sns.bkp", Kept::Yes},
        {"skins", "Party.sns.bkp.tmp", Kept::Yes},
        {"skins", "Trip.sna.part", Kept::Yes},
        {"skins", "Live.sns.part", Kept::Yes},
        {"skins", "Party.sns.sonvia-Ab3dE9", Kept::Yes},
        {"skins", ".Party.sns.sonvia-Ab3dE", Kept::Yes},
        {"skins", ".Party.sns.sonvia-Ab3dE9.part", Kept::Yes},
        {"skins", "Party.sns.tmp2", Kept::Yes},
        {"skins", "Party.tmp", Kept::Yes},
        {"skins", "Party.sna.tmp", Kept::Yes},
        {"skins", "Party.sns.TMP", Kept::Yes},
        {"skins", "Notes.part", Kept::Yes},
        {"skins", ".sns.tmp", Kept::Yes},
        {"skins", "media-aB1cD2.xml", Kept::Yes},
        // The scene page on its way, pictures copied in.
        {"visual", ".SONVIA.html.sonvia-Ab3dE9", Kept::No},
        {"visual", "." + guid + ".jpg.sonvia-x1Y2z3", Kept::No},
        {"visual", "." + guid + "_2.jpg.sonvia-x1Y2z3", Kept::No},
        {"visual", ".SONVIA.html.new", Kept::Yes},
        {"visual", guid + ".jpg.part", Kept::Yes},
        {"visual", "SONVIA.html.new", Kept::Yes},
        {"visual", ".SONVIA.html.new.1", Kept::Yes},
        {"visual", "photo.jpg.part", Kept::Yes},
        {"visual", "my-own-photo-from-there.jpg.part", Kept::Yes},
        {"visual", guid + ".jpg", Kept::Yes},
        // The library's backup before an upgrade, the options saved, the player id written.
        {"data", "SONVIA.db.backup.partial", Kept::No},
        {"data", "SONVIA.db.partial", Kept::Yes},
        {"data", "other.db.backup.partial", Kept::Yes},
        {"data", "SONVIA.db.backup", Kept::Yes},
        {"settings", ".options.xml.sonvia-Ab3dE9", Kept::No},
        {"settings", "options.xml.tmp-4242-0", Kept::Yes},
        {"settings", "my-notes.tmp-12-3", Kept::Yes},
        {"settings", "Sonvia.exe.config.tmp-2024-06", Kept::Yes},
        {"settings", ".notes.xml.sonvia-Ab3dE9", Kept::Yes},
        {"settings", "options.xml.tmp", Kept::Yes},
        {"settings", "options.xml.tmp-1", Kept::Yes},
        {"settings", "SONVIA.db.backup.partial", Kept::Yes},
        {"machine", ".SONVIA.dat.sonvia-Ab3dE9", Kept::No},
        {"machine", "SONVIA.dat.tmp", Kept::Yes},
        {"machine", ".other.dat.sonvia-Ab3dE9", Kept::Yes},
        // A plug-in, the movie player's trust file and the AAC decoder add-on on their way.
        {"plugins", ".install-hH1hH1", Kept::No},
        {"plugins", ".install-hH1hH", Kept::Yes},
        {"plugins", "install-hH1hH1", Kept::Yes},
        {"trust", ".SONVIA-Trust.iI2iI2", Kept::No},
        {"trust", ".SONVIA-Trust.iI2iI", Kept::Yes},
        {"trust", "SONVIA-Trust.iI2iI2", Kept::Yes},
        {"program", addOnCopy, Kept::No},
    };
    for (const auto& [key, folder] : folders)
        fs::create_directories(folder);
    for (const Planted& file : planted)
        std::ofstream(folders.at(file.folder) / file.name) << "left";
    // A folder and a link of a leftover's name stay, and so does what the link names.
    const fs::path temporary = folders.at("temp");
    fs::create_directory(temporary / "package-Dd1Dd1.sns");
    std::ofstream(home.Root() / "named.txt") << "the user's";
    fs::create_symlink(home.Root() / "named.txt", temporary / "package-Ln1Ln1.sns");
    // A load's stage beside the visual folder, and a folder of the user's like it.
    const fs::path data = folders.at("data");
    for (const char* stage : {"visual.loading-Ab3dE9/deep", "visual.loading-notes"})
        fs::create_directories(data / stage);
    std::ofstream(data / "visual.loading-Ab3dE9" / "deep" / "a.png") << "left";
    std::ofstream(data / "visual.loading-notes" / "keep.txt") << "the user's";

    ProgramScript script;
    script.WaitFor("window", &MainWindowUp, 60000).Close();
    const ProgramOutcome outcome = ChildProgram(home, script).Run(180000);
    EXPECT_TRUE(outcome.HasNote("ok window")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();

    std::multiset<std::string> removed;
    for (const Planted& file : planted) {
        const fs::path path = folders.at(file.folder) / file.name;
        std::error_code error;
        // The visual folder is the current Echoverse's: one the start loads
        // takes it whole, look-alikes and all, so there only what the sweep
        // told counts (below).
        if (file.kept == Kept::No || std::string(file.folder) != "visual") {
            EXPECT_EQ(file.kept == Kept::Yes, fs::exists(fs::symlink_status(path, error)))
                << file.folder << " " << file.name;
        }
        if (file.kept == Kept::No)
            removed.insert(path.string());
    }
    // Other programs started from the program's folder meanwhile (other
    // tests) remove what is there too: only this run's own folders count.
    const std::multiset<std::string> told = ToldRemoved(outcome.log, home.Root());
    const std::string program = folders.at("program").string() + "/";
    for (auto path = removed.begin(); path != removed.end();)
        path = path->rfind(program, 0) == 0 ? removed.erase(path) : std::next(path);
    EXPECT_TRUE(fs::is_directory(temporary / "package-Dd1Dd1.sns"));
    EXPECT_TRUE(fs::is_symlink(temporary / "package-Ln1Ln1.sns"));
    EXPECT_EQ("the user's", Sonvia::Testing::ReadFileText(home.Root() / "named.txt"));
    EXPECT_FALSE(fs::exists(data / "visual.loading-Ab3dE9"));
    EXPECT_EQ("the user's", Sonvia::Testing::ReadFileText(data / "visual.loading-notes" / "keep.txt"));
    EXPECT_TRUE(outcome.log.find("removed 1 folder(s) of a load that did not end") != std::string::npos) << outcome.log;
    EXPECT_EQ(removed, told) << "each told once, and nothing else";
    // The program's folder is the build's: nothing of this test stays there.
    std::error_code ignored;
    fs::remove(folders.at("program") / addOnCopy, ignored);
}

}  // namespace
