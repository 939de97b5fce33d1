// An add-on install the program did not see to its end: a run of the
// program's services in a child process installs a package and is killed
// half way (its files being written, or between steps of its rows); the next
// start, another child, undoes it from the list the install kept, tells it
// in the log, and leaves alone what the user made meanwhile: files in that
// folder or at its names, a playlist of its name, a web song. A list that
// cannot be trusted, or that is no plain file, removes nothing, is set aside
// and never waited on.
#include "FileSystemPath.h"
#include "PlaylistPackageTestSupport.h"

#include "Library.h"

#include "CppSQLite3DB.h"
#include "CppSQLite3Query.h"
#include "ManifestStreamHandler.h"
#include "core/CoreImp.h"
#include "helpers/JobProgress.h"
#include "helpers/Utf8Text.h"
#include "manager/InstallList.h"
#include "manager/PlaylistManager.h"
#include "SkinManager.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// What a child is to do: "install" or "start".
constexpr const char* RoleVariable = "SONVIA_CUT_ROLE";
constexpr const char* AppDataVariable = "SONVIA_CUT_APP_DATA";
constexpr const char* PackageVariable = "SONVIA_CUT_PACKAGE";
// Where the install is held: the step, at which of its times, and from
// there on the first time the library answers this query with a row.
constexpr const char* StepVariable = "SONVIA_CUT_STEP";
constexpr const char* TimesVariable = "SONVIA_CUT_TIMES";
constexpr const char* WhenVariable = "SONVIA_CUT_WHEN";
// The descriptor a held install writes one byte to.
constexpr const char* NoteVariable = "SONVIA_CUT_NOTE";

constexpr int SongCount = 600;

// The program's services on the home this process's environment names, with
// the handlers the main window registers, as a start brings them up.
class ProgramServices {
public:
    explicit ProgramServices(const std::string& appData)
    {
        CoreImp& core = CoreImp::Get();
        core.SetServiceCatalog(&mCatalog);
        core.Initialize(sonvia::PathText(appData), false, false);
        core.CreateServices();
        core.SetEventMarshaller(&marshaller);
        core.GetEngine()->SetOutputDevice(L"Null");
        core.GetSkinManager()->RegisterHandler(L"manifest.xml", &mManifest);
        core.GetSkinManager()->RegisterHandler(L"thumbnail.jpg", &mThumbnail);
    }
    ~ProgramServices()
    {
        CoreImp& core = CoreImp::Get();
        core.GetEngine()->Stop();
        marshaller.Shutdown();
        core.GetSkinManager()->UnregisterHandler(L"manifest.xml");
        core.GetSkinManager()->UnregisterHandler(L"thumbnail.jpg");
        core.CloseServices();
        core.SetServiceCatalog(nullptr);
    }

    Helpers::QueuedEventMarshaller marshaller;

private:
    ServiceCatalog mCatalog;
    IO::ManifestStreamHandler mManifest;
    ThumbnailBytesHandler mThumbnail;
};

// A child process of this test program, killed and waited for when the
// test leaves it running.
class Child {
public:
    Child() = default;
    ~Child()
    {
        if (mPid > 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mNote >= 0)
            ::close(mNote);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // This program running only the child's test, with these variables added
    // to its environment; what it prints goes to `output`.
    void Start(std::vector<std::pair<std::string, std::string>> variables, const fs::path& output)
    {
        int note[2];
        ASSERT_EQ(0, ::pipe(note));
        variables.emplace_back(NoteVariable, std::to_string(note[1]));
        // All made before the fork: the child of a threaded process only calls the system.
        std::vector<std::string> texts;
        for (char** variable = environ; *variable != nullptr; ++variable)
            texts.emplace_back(*variable);
        for (const auto& [name, value] : variables)
            texts.push_back(name + "=" + value);
        std::vector<char*> environment;
        for (std::string& text : texts)
            environment.push_back(text.data());
        environment.push_back(nullptr);
        const std::string program = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=PackageInstallCutChild.RunsTheProgramsServices";
        char* arguments[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        mPid = ::fork();
        ASSERT_GE(mPid, 0);
        if (mPid == 0) {
            ::close(note[0]);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execve(program.c_str(), arguments, environment.data());
            ::_exit(127);
        }
        ::close(out);
        ::close(note[1]);
        mNote = note[0];
    }

    // The held install told it is held (false when the child ended first).
    bool WaitForNote()
    {
        pollfd wait{mNote, POLLIN, 0};
        char byte = 0;
        // The bound only ends a failing test.
        return ::poll(&wait, 1, 120000) == 1 && ::read(mNote, &byte, 1) == 1;
    }

    void Kill()
    {
        ASSERT_EQ(0, ::kill(mPid, SIGKILL));
        int status = 0;
        ASSERT_EQ(mPid, ::waitpid(mPid, &status, 0));
        mPid = -1;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    // Its exit status once it ended by itself; -1 when it did not end (a
    // start that waits for ever: the bound only ends a failing test).
    int Wait()
    {
        const int ended = static_cast<int>(::syscall(SYS_pidfd_open, mPid, 0));
        if (ended >= 0) {
            pollfd wait{ended, POLLIN, 0};
            const bool done = ::poll(&wait, 1, 120000) == 1;
            ::close(ended);
            if (!done)
                return -1;
        }
        int status = 0;
        if (::waitpid(mPid, &status, 0) != mPid)
            return -1;
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t mPid = -1;
    int mNote = -1;
};

class PackageInstallCut : public PlaylistPackageTest {
protected:
    // A package named `name` of SongCount short songs, its Echoverse (paired
    // with the first) before them.
    std::wstring ManySongs(const std::string& name)
    {
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<PackageEntry> entries = {{L"manifest.xml", std::string()}};
        const std::wstring room =
            Skin(Home() / "made" / (name + ".sns"), Helpers::FromUtf8(name), L"u-" + Helpers::FromUtf8(name));
        entries.push_back({Helpers::FromUtf8(name) + L".sns", Bytes(room)});
        items.emplace_back(WebSong(name), std::string());
        for (int n = 1; n <= SongCount; ++n) {
            const std::string song = "s" + std::to_string(n) + ".wav";
            items.emplace_back(song, n == 1 ? name + ".sns" : std::string());
            entries.push_back({Helpers::FromUtf8(song), Bytes(Song(song, 0.01, "songs/" + name))});
        }
        entries[0].second = ManifestText(name, items);
        return Package(Home() / "in" / (name + ".sna"), entries);
    }

    // The web song the package `name` names first (nothing is fetched).
    static std::string WebSong(const std::string& name) { return "http://127.0.0.1:9/" + name + ".mp3"; }

    std::vector<std::string> Rows()
    {
        return Query("SELECT 'song', ID, LOCATION FROM SONG UNION ALL SELECT 'skin', ID, LOCATION FROM SKIN UNION ALL "
                     "SELECT 'playlist', ID, NAME FROM PLAYLIST UNION ALL "
                     "SELECT 'entry', ID, PLAYLIST_ID || ':' || SONG_ID FROM PLAYLIST_ENTRY");
    }

    // The rows of a playlist, as Rows() gives them.
    std::vector<std::string> RowsOfPlaylist(int id)
    {
        const std::string playlist = std::to_string(id);
        return Query("SELECT 'playlist', ID, NAME FROM PLAYLIST WHERE ID = " + playlist +
                     " UNION ALL SELECT 'entry', ID, PLAYLIST_ID || ':' || SONG_ID FROM PLAYLIST_ENTRY WHERE "
                     "PLAYLIST_ID = " + playlist);
    }

    // A field of a list's line as it was before the list escaped it ("%XX").
    static std::string Unescaped(const std::string& field)
    {
        std::string text;
        for (std::size_t i = 0; field != "%" && i < field.size(); ++i) {
            if (field[i] != '%') {
                text += field[i];
                continue;
            }
            text += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        return text;
    }

    static std::vector<std::string> Sorted(std::vector<std::string> rows)
    {
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    fs::path Lists() const { return home.UserData() / "installs"; }

    // The lists in the lists' folder, and those set aside.
    std::vector<fs::path> ListFiles(const std::string& ending = ".list")
    {
        std::vector<fs::path> found;
        if (fs::exists(Lists())) {
            for (const fs::directory_entry& entry : fs::directory_iterator(Lists())) {
                const std::string name = entry.path().filename().string();
                if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                    found.push_back(entry.path());
            }
        }
        return found;
    }

    // An install of the package in a child, held at the step's `times`th
    // time (and from there, when `when` is given, the first time the
    // library answers it with a row); `whileHeld` acts, then the child is killed.
    void InstallUntilKilled(const std::wstring& package, const std::wstring& step, int times,
                            const std::string& when = std::string(),
                            const std::function<void()>& whileHeld = nullptr)
    {
        Child child;
        child.Start({{RoleVariable, "install"},
                     {AppDataVariable, home.AppData().string()},
                     {PackageVariable, sonvia::PathBytes(package)},
                     {StepVariable, Helpers::ToUtf8(step)},
                     {TimesVariable, std::to_string(times)},
                     {WhenVariable, when}},
                    home.Root() / "install-child.txt");
        ASSERT_TRUE(child.WaitForNote()) << ReadWholeFile(home.Root() / "install-child.txt");
        if (whileHeld)
            whileHeld();
        child.Kill();
    }

    // The program's services brought up and closed again in a child: a start.
    void Start()
    {
        Child child;
        child.Start({{RoleVariable, "start"}, {AppDataVariable, home.AppData().string()}},
                    home.Root() / "start-child.txt");
        EXPECT_EQ(0, child.Wait()) << ReadWholeFile(home.Root() / "start-child.txt");
    }

    std::string Log() { return ReadWholeFile(home.Logs() / "app.log"); }

    // Every file under the folder, with its bytes (a song's only counted).
    static std::map<std::string, std::string> Contents(const fs::path& folder)
    {
        std::map<std::string, std::string> found;
        if (!fs::exists(folder))
            return found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            const std::string bytes = ReadWholeFile(entry.path());
            found[fs::relative(entry.path(), folder).string()] =
                bytes.size() <= 64 ? bytes : std::to_string(bytes.size()) + " bytes";
        }
        return found;
    }
};

TEST_F(PackageInstallCut, TheNextStartUndoesAnInstallAKillCutShortAndKeepsTheUsersOwnFiles)
{
    fs::create_directories(SkinsFolder());
    struct Case {
        const char* what;
        const wchar_t* step;  // where the install is when it is killed
        int times;
        bool webSongIn;  // held once its web song has its row
        bool cutLine;    // the list's last line was being written too
        // Meanwhile the user edits one of its songs in place and saves another
        // and its Echoverse through new files at their names.
        bool usersFiles;
        // The machine stopped: the lines not on the disk yet are lost, and the
        // start comes in another boot. (A playlist the user made of its name
        // then goes with it: nothing tells the two apart.)
        bool anotherBoot;
        const char* undone;  // what the log tells of it, when it is known
    };
    const Case cases[] = {
        // Its Echoverse and 299 songs (s7.wav is the user's).
        {"killed while its files are written", L"s300.wav", 1, false, false, false, false,
         "300 files and 0 rows of the library removed."},
        {"killed between steps of its rows", L"recorded", 1, true, false, false, false, ""},
        {"killed with a line of its list half written", L"recorded", 1, false, true, false, false, ""},
        {"killed with the user's files at its names", L"recorded", 1, false, false, true, false, ""},
        {"stopped with the machine between steps of its rows", L"recorded", 1, true, false, false, true, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Cut" + std::to_string(++n);
        const std::wstring package = ManySongs(name);
        // The user's own files in the folder the package's songs go into: a
        // note, and a song of a name the package has too.
        const fs::path folder = MusicFolder() / name;
        fs::create_directories(folder);
        WriteWholeFile(folder / "mine.txt", "the user's note");
        WriteWholeFile(folder / "s7.wav", "the user's own s7");
        std::map<std::string, std::string> own = Contents(folder);
        // And a playlist of the user's of the package's name.
        MakePlaylist(Helpers::FromUtf8(name), {{Song("mine-" + name + ".wav"), L""}});
        std::vector<std::string> rows = Rows();

        const fs::path echoverse = SkinsFolder() / (name + ".sns");
        const std::string web = WebSong(name);
        InstallUntilKilled(package, c.step, c.times,
                           c.webSongIn ? "SELECT 1 FROM SONG WHERE LOCATION = '" + web + "'" : std::string(), [&] {
                               // What the user makes while it runs stays: a web song, a playlist of its name.
                               const std::string mine = "http://127.0.0.1:9/mine-" + name + ".mp3";
                               Query("INSERT INTO SONG (LOCATION, NAME) VALUES ('" + mine + "', 'mine')");
                               const std::vector<std::string> song =
                                   Query("SELECT 'song', ID, LOCATION FROM SONG WHERE LOCATION = '" + mine + "'");
                               rows.insert(rows.end(), song.begin(), song.end());
                               if (!c.anotherBoot) {
                                   const int during =
                                       MakePlaylist(Helpers::FromUtf8(name), {{Song("mine-" + name + ".wav"), L""}});
                                   const std::vector<std::string> made = RowsOfPlaylist(during);
                                   rows.insert(rows.end(), made.begin(), made.end());
                               }
                               if (!c.usersFiles)
                                   return;
                               std::ofstream(folder / "s2.wav", std::ios::binary | std::ios::app) << "the user's part";
                               own["s2.wav"] = Contents(folder)["s2.wav"];
                               for (const fs::path& saved : {folder / "s3.wav", echoverse}) {
                                   WriteWholeFile(saved.string() + ".new", "the user's " + saved.filename().string());
                                   fs::rename(saved.string() + ".new", saved);
                               }
                               own["s3.wav"] = "the user's s3.wav";
                           });
        // What the kill left: the install's files and its list.
        EXPECT_TRUE(fs::exists(folder / "s1.wav"));
        EXPECT_TRUE(fs::exists(echoverse));
        ASSERT_EQ(1u, ListFiles().size());
        if (std::wstring(c.step) == L"recorded") {
            EXPECT_NE(rows, Rows()) << "a step of rows was in";
        }
        if (c.webSongIn) {
            EXPECT_EQ(1u, Query("SELECT ID FROM SONG WHERE LOCATION = '" + web + "'").size());
        }
        if (c.cutLine) {
            std::ofstream(ListFiles()[0], std::ios::app) << "0123456789abcdef row SONG 1";
        }
        if (c.anotherBoot) {
            // Only what was on the disk: the lines after the files' identities are lost.
            const fs::path list = ListFiles()[0];
            std::istringstream lines(ReadWholeFile(list));
            std::string kept;
            for (std::string line; std::getline(lines, line);) {
                if (line.find(" install ") == 16) {
                    std::vector<std::string> fields;
                    std::istringstream body(line.substr(17));
                    for (std::string field; body >> field;)
                        fields.push_back(Unescaped(field));
                    fields.back() = "00000000-0000-0000-0000-000000000000";
                    kept += Services::InstallList::Line(fields);
                } else if (line.find(" placed ") != 16 && line.find(" row ") != 16) {
                    kept += line + "\n";
                }
            }
            WriteWholeFile(list, kept);
        }

        Start();
        EXPECT_EQ(own, Contents(folder)) << "the user's own files stay, and only they";
        if (c.usersFiles) {
            EXPECT_EQ("the user's " + name + ".sns", ReadWholeFile(echoverse));
        } else {
            EXPECT_FALSE(fs::exists(echoverse));
        }
        EXPECT_EQ(Sorted(rows), Sorted(Rows()));
        EXPECT_FALSE(fs::exists(Lists()));
        // Told once.
        const std::string log = Log();
        const std::string told = "Queue Manager: the install of \"" + sonvia::PathBytes(package) +
                                 "\" did not end (the program was ended during it); what it made is undone: ";
        const std::size_t at = log.find(told);
        EXPECT_NE(std::string::npos, at) << log;
        EXPECT_EQ(std::string::npos, log.find(told, at + 1));
        if (*c.undone != '\0' && at != std::string::npos) {
            EXPECT_EQ(c.undone, log.substr(at + told.size(), std::strlen(c.undone)));
        }
        const std::string changed =
            "Queue Manager: \"" + (folder / "s2.wav").string() + "\" changed since the install of";
        EXPECT_EQ(c.usersFiles, log.find(changed) != std::string::npos);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home.Root())) {
            if (entry.path().filename().string().rfind(".unpacking-", 0) == 0)
                ADD_FAILURE() << "left behind: " << entry.path();
        }
    }
}

TEST_F(PackageInstallCut, AListThatCannotBeTrustedRemovesNothingAndIsSetAside)
{
    fs::create_directories(SkinsFolder());
    const fs::path precious = Home() / "precious.txt";
    WriteWholeFile(precious, "keep me");
    // The user's song outside the Music folder, in a playlist of the user's.
    MakePlaylist(L"Favorites", {{Song("favorite.wav"), L""}});
    const std::vector<std::string> favorite =
        Query("SELECT ID, LOCATION FROM SONG WHERE LOCATION LIKE '%/favorite.wav'");
    ASSERT_EQ(1u, favorite.size());
    const std::string favoriteId = favorite[0].substr(0, favorite[0].find('|'));
    const std::string favoriteLocation = favorite[0].substr(favorite[0].find('|') + 1);
    const std::string favorites = Query("SELECT ID FROM PLAYLIST WHERE NAME = 'Favorites'").at(0);
    const std::string radio = "http://127.0.0.1:9/radio.mp3";
    Query("INSERT INTO SONG (LOCATION, NAME) VALUES ('" + radio + "', 'radio')");
    // A name of the library's (none of the tests' songs has tags).
    Query("INSERT INTO ALBUM (NAME) VALUES ('An album')");
    const std::string album = Query("SELECT ID FROM ALBUM WHERE NAME = 'An album'").at(0);
    const std::string token = "0123456789abcdef";
    // A list written as an install writes one, for the package `name`, with these lines after its first.
    const auto write = [&](const std::string& name, const std::vector<std::vector<std::string>>& lines) {
        fs::create_directories(Lists());
        std::string text = Services::InstallList::Line({"install", "2", token, (MusicFolder() / name).string(),
                                                         SkinsFolder().string(), name,
                                                         Services::InstallList::CurrentBoot()});
        for (const std::vector<std::string>& line : lines)
            text += Services::InstallList::Line(line);
        WriteWholeFile(Lists() / (token + ".list"), text);
    };
    struct Case {
        const char* what;
        // Makes the list (a real one is there from a cut install) and what it names.
        std::function<void(const std::string& name)> make;
        const char* why;
    };
    const Case cases[] = {
        {"a line damaged",
         [&](const std::string&) {
             const fs::path list = ListFiles()[0];
             std::string bytes = ReadWholeFile(list);
             const std::size_t file = bytes.find(" file ");
             ASSERT_NE(std::string::npos, file);
             const std::size_t slash = bytes.find('/', file);
             bytes[slash + 1] = bytes[slash + 1] == 'x' ? 'y' : 'x';
             WriteWholeFile(list, bytes);
         },
         "is damaged (its checksum does not match)"},
        {"a file outside the install's folders",
         [&](const std::string& name) {
             // With the file's own identity.
             struct stat info;
             ASSERT_EQ(0, ::stat(precious.c_str(), &info));
             const std::string folder = (MusicFolder() / name).string();
             write(name, {{"file", precious.string(), folder + "/.unpacking-" + token + "-1"},
                          {"made", precious.string(), std::to_string(info.st_dev), std::to_string(info.st_ino)}});
         },
         "line 2 names a file outside the install's own folders"},
        {"a song outside the install's folder",
         [&](const std::string& name) { write(name, {{"row", "SONG", favoriteId, favoriteLocation}}); },
         "line 2 names a row that is none of the install's"},
        {"a playlist of another name",
         [&](const std::string& name) {
             write(name, {{"playlist", "Favorites"}, {"row", "PLAYLIST", favorites, "Favorites"}});
         },
         "line 2 names a playlist that is not the install's"},
        {"a web song by its key",
         [&](const std::string& name) {
             write(name, {{"marks", "0", "0", "0", "0", "0", "0", "0"}, {"key", "SONG", radio}});
         },
         "line 3 names a row that is none of the install's"},
        {"a name the library had before",
         [&](const std::string& name) {
             const std::string mark = std::to_string(std::stoll(album));
             write(name, {{"marks", mark, mark, mark, mark, mark, mark, mark}, {"row", "ALBUM", album, "An album"}});
         },
         "line 3 names a row that is none of the install's"},
        {"written by another version",
         [&](const std::string& name) {
             fs::create_directories(Lists());
             WriteWholeFile(Lists() / (token + ".list"),
                            Services::InstallList::Line({"install", "1", token, (MusicFolder() / name).string(),
                                                         SkinsFolder().string(), name}) +
                                Services::InstallList::Line({"key", "SONG", radio}));
         },
         "it was written by another version of the program"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Untrusted" + std::to_string(++n);
        if (n == 1)
            InstallUntilKilled(ManySongs(name), L"recorded", 1);
        c.make(name);
        ASSERT_EQ(1u, ListFiles().size());
        const fs::path list = ListFiles()[0];
        const std::string bytes = ReadWholeFile(list);
        const std::map<std::string, std::string> songs = Contents(MusicFolder() / name);
        const std::vector<std::string> rows = Rows();
        const std::vector<std::string> albums = Query("SELECT ID, NAME FROM ALBUM");

        Start();
        EXPECT_TRUE(ListFiles().empty());
        EXPECT_EQ(bytes, ReadWholeFile(list.string() + ".damaged")) << "set aside as it was";
        EXPECT_EQ(songs, Contents(MusicFolder() / name));
        EXPECT_EQ(rows, Rows());
        EXPECT_EQ(albums, Query("SELECT ID, NAME FROM ALBUM"));
        EXPECT_EQ("keep me", ReadWholeFile(precious));
        const std::string log = Log();
        const std::size_t told = log.find(std::string(c.why) + "); nothing it names was removed");
        EXPECT_NE(std::string::npos, told) << log;
        EXPECT_NE(std::string::npos, log.rfind("cannot be trusted (", told));
        fs::remove(list.string() + ".damaged");
    }
}

TEST_F(PackageInstallCut, AWebSongARowNamesGoesOnlyAsAnEntryOfTheInstallsOwnPlaylist)
{
    fs::create_directories(SkinsFolder());
    // The user's web song, and a playlist of the user's with it.
    const std::string radio = "http://127.0.0.1:9/radio.mp3";
    Query("INSERT INTO SONG (LOCATION, NAME) VALUES ('" + radio + "', 'radio')");
    const std::string radioId = Query("SELECT ID FROM SONG WHERE LOCATION = '" + radio + "'").at(0);
    const std::string name = "Mixed";
    // A list from a cut install whose own playlist is in, naming the user's web song too.
    InstallUntilKilled(ManySongs(name), L"recorded", 1, "SELECT 1 FROM SONG WHERE LOCATION = '" + WebSong(name) + "'");
    ASSERT_EQ(1u, ListFiles().size());
    std::ofstream(ListFiles()[0], std::ios::app) << Services::InstallList::Line({"row", "SONG", radioId, radio});
    const std::vector<std::string> before = Query("SELECT ID, LOCATION FROM SONG WHERE LOCATION LIKE 'http:%'");
    ASSERT_EQ(2u, before.size());

    Start();
    EXPECT_EQ(std::vector<std::string>{radioId + "|" + radio},
              Query("SELECT ID, LOCATION FROM SONG WHERE LOCATION LIKE 'http:%'"));
    EXPECT_TRUE(Query("SELECT ID FROM PLAYLIST WHERE NAME = '" + name + "'").empty());
    EXPECT_FALSE(fs::exists(Lists()));
}

TEST_F(PackageInstallCut, WhatIsNoPlainFileWhereAListShouldBeIsSetAsideAndNeverWaitedOn)
{
    const fs::path precious = Home() / "precious.txt";
    WriteWholeFile(precious, "keep me");
    fs::create_directories(Lists());
    const fs::path fifo = Lists() / "0123456789abcdef.list";
    const fs::path link = Lists() / "1123456789abcdef.list";
    const fs::path folder = Lists() / "2123456789abcdef.list";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    fs::create_symlink(precious, link);
    fs::create_directories(folder);

    Start();
    const std::string log = Log();
    for (const fs::path& list : {fifo, link, folder}) {
        SCOPED_TRACE(list.filename().string());
        EXPECT_FALSE(fs::exists(fs::symlink_status(list)));
        EXPECT_NE(std::string::npos, log.find("the list of an unfinished add-on install \"" + list.string() +
                                              "\" cannot be trusted (it is not a plain file)"))
            << log;
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo.string() + ".damaged")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link.string() + ".damaged")));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder.string() + ".damaged")));
    EXPECT_EQ("keep me", ReadWholeFile(precious));
}

// The child both tests start: an install held at a step until the parent
// kills it, or a start.
TEST(PackageInstallCutChild, RunsTheProgramsServices)
{
    const char* role = std::getenv(RoleVariable);
    if (role == nullptr)
        GTEST_SKIP() << "a child of the PackageInstallCut tests";
    wxInitializer wx;
    ProgramServices services(std::getenv(AppDataVariable));
    if (std::string(role) != "install")
        return;
    const std::wstring step = Helpers::FromUtf8(std::getenv(StepVariable));
    const int times = std::atoi(std::getenv(TimesVariable));
    const int note = std::atoi(std::getenv(NoteVariable));
    const char* whenText = std::getenv(WhenVariable);
    const std::string when = whenText != nullptr ? whenText : "";
    const std::string library = sonvia::PathBytes(CoreImp::Get().GetLibrary()->GetDatabasePath());
    int seen = 0;
    Helpers::JobProgress::SetStepHook([&](const std::wstring& at, Helpers::JobProgress&) {
        if (at != step || ++seen < times)
            return;
        if (!when.empty()) {
            CppSQLite3DB db;
            db.open(library.c_str());
            db.setBusyTimeout(10000);
            if (db.execQuery(when.c_str()).eof())
                return;
        } else if (seen != times) {
            return;
        }
        // Held here until the kill.
        if (::write(note, "x", 1) != 1)
            std::abort();
        for (;;)
            ::pause();
    });
    CoreImp::Get().GetPlaylistManager()->InstallPackage(sonvia::PathText(std::getenv(PackageVariable)),
                                                        std::wstring(), nullptr);
    while (services.marshaller.WaitForCall())
        services.marshaller.RunPending();
}

}  // namespace
}  // namespace Sonvia::Testing
