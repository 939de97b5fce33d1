// The path manager's folders under a temporary home, their modes, and its URL helpers.
#include "FileSystemPath.h"
#include "CoreTestSupport.h"

#include "services/PathManager.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Sonvia::Services::PathManager;
using Sonvia::Testing::TemporaryHome;

namespace {

// Gives the permission bits with setuid, setgid and sticky, or -1 when stat fails. Links are
// followed, so the answer is about the target.
int ModeOf(const fs::path& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Snapshots a folder as "path mode" lines, with the mode in decimal (0755 appears as 493). The set
// makes the walking order irrelevant, so two snapshots compare equal unless an entry was added,
// removed, renamed or given another mode. Changed file contents do not show, and root itself is
// not listed.
std::set<std::string> Tree(const fs::path& root)
{
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(entry.path().string() + " " + std::to_string(ModeOf(entry.path())));
    return entries;
}

fs::path P(const std::wstring& path)
{
    return sonvia::ToPath(path);
}

TEST(PathManager, EveryFolderResolvesUnderTheXdgFoldersWithItsMode)
{
    // Declared before the path manager so that it is destroyed after it.
    TemporaryHome home;
    PathManager paths(sonvia::FromPath(home.AppData()));
    paths.Initialize();

    const fs::path data = home.UserData();
    const fs::path machine = home.Root() / "machine";
    struct Case {
        const char* what;
        std::wstring actual;
        fs::path expected;
        int mode;  // -1: a file name only, not created here
    };
    // The getters all run while this table is built, before the first check, so no file may have
    // come into being through a later getter either.
    const Case cases[] = {
        {"user data", paths.GetUserDataFolder(), data, 0755},
        {"settings", paths.GetSettingsFolder(), home.Settings(), 0755},
        {"machine data", paths.GetMachineDataFolder(), machine, 0755},
        {"cache", paths.GetCacheFolder(), data / "cache", 0755},
        {"skins", paths.GetSkinsFolder(), data / "skins", 0755},
        {"visual", paths.GetVisualFolder(), data / "visual", 0755},
        {"temp", paths.GetTempFolder(), data / "temp", 0700},
        {"logs", paths.GetLogFolder(), home.Logs(), 0755},
        {"plug-ins", paths.GetPluginFolder(), machine / "plugins", 0755},
        {"application data", paths.GetApplicationDataFolder(), home.AppData(), 0755},
        {"music", paths.GetMusicFolder(), home.Root() / "home" / "Music", 0755},
        {"pictures", paths.GetPicturesFolder(), home.Root() / "home" / "Pictures", 0755},
        {"database", paths.GetMediaDatabaseFile(), data / "SONVIA.db", -1},
        {"player data", paths.GetPlayerDataFile(), machine / "SONVIA.dat", -1},
        {"options", paths.GetOptionsFile(), home.Settings() / "options.xml", -1},
        {"configuration", paths.GetApplicationConfigurationFile(), home.Settings() / "Sonvia.exe.config", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared as paths, not as wide strings, so both sides go through the same conversion.
        EXPECT_EQ(c.expected, P(c.actual));
        if (c.mode >= 0) {
            EXPECT_TRUE(fs::is_directory(c.expected));
            EXPECT_EQ(c.mode, ModeOf(c.expected));
        } else {
            EXPECT_FALSE(fs::exists(c.expected)) << "files are named, not made";
        }
    }
    EXPECT_EQ(L"SONVIA", paths.GetApplicationFolderName());
    EXPECT_EQ(L"/", paths.GetSeparator());
    // The link /proc/self/exe names the running test binary, whose folder is the expected one
    // wherever the build put it.
    EXPECT_EQ(fs::read_symlink("/proc/self/exe").parent_path(), P(paths.GetExecutableFolder()));
    EXPECT_EQ(P(paths.GetExecutableFolder()) / "Module Files" / "paths", P(paths.GetEnginePathsFile()));
    EXPECT_STREQ("Path Manager", paths.GetName());
}

TEST(PathManager, RunningTwiceChangesNothingAndRepairsOnlyItsOwnModes)
{
    TemporaryHome home;
    // The user's own Music folder is private; the program's settings folder was loosened.
    fs::create_directories(home.Root() / "home" / "Music");
    // 0700 differs from the 0755 that a newly made Music folder gets, so a mode reset would show.
    chmod((home.Root() / "home" / "Music").c_str(), 0700);
    fs::create_directories(home.Settings());
    chmod(home.Settings().c_str(), 0777);
    Sonvia::Testing::WriteWholeFile(home.Settings() / "options.xml", "<options/>");
    // Set explicitly, because the mode of a newly written file depends on the umask.
    chmod((home.Settings() / "options.xml").c_str(), 0666);

    PathManager first(sonvia::FromPath(home.AppData()));
    first.Initialize();
    EXPECT_EQ(0700, ModeOf(home.Root() / "home" / "Music")) << "a folder of the user keeps its mode";
    // Initialize narrows what belongs to the program: 0777 becomes 0755 for the folder and 0666
    // becomes 0644 for the file.
    EXPECT_EQ(0755, ModeOf(home.Settings()));
    EXPECT_EQ(0644, ModeOf(home.Settings() / "options.xml"));
    // Repairing modes must not create a file that was absent.
    EXPECT_FALSE(fs::exists(home.Settings() / "Sonvia.exe.config"));

    // Taken after the first run, so it already holds the folders and repaired modes; a second
    // manager over the same home has to find nothing left to do.
    const std::set<std::string> before = Tree(home.Root());
    PathManager second(sonvia::FromPath(home.AppData()));
    second.Initialize();
    EXPECT_EQ(before, Tree(home.Root()));
}

// Puts the wrong kind of entry where the manager expects a file or folder. The modes used, 0750,
// 0600 and 0640, are neither 0644 nor 0755, so a repair that looks only at the name and not at the
// kind of entry is caught.
TEST(PathManager, WhatStandsInThePlaceOfItsFilesAndFoldersKeepsItsMode)
{
    TemporaryHome home;
    const fs::path data = home.UserData();
    const fs::path machine = home.Root() / "machine";
    fs::create_directories(data);
    fs::create_directories(machine);
    fs::create_directories(home.Settings());
    // What is set aside later must keep its mode: a folder its search bit.
    fs::create_directories(data / "SONVIA.db" / "inside");
    chmod((data / "SONVIA.db").c_str(), 0750);
    // A FIFO is neither a file nor a folder, and opening one for reading normally blocks until a
    // writer appears, so Initialize would hang here if it did that. The umask applies to the mode
    // given, and the usual 022 leaves 0600 and 0640 as they are.
    ASSERT_EQ(0, mkfifo((machine / "SONVIA.dat").c_str(), 0600));
    ASSERT_EQ(0, mkfifo((home.Settings() / "options.xml").c_str(), 0640));
    // The reverse case: a plain file under the name of a folder. Giving it the folder's 0755 would
    // make it executable.
    Sonvia::Testing::WriteWholeFile(data / "skins", "not a folder");
    chmod((data / "skins").c_str(), 0600);

    PathManager paths(sonvia::FromPath(home.AppData()));
    paths.Initialize();
    EXPECT_EQ(0750, ModeOf(data / "SONVIA.db"));
    EXPECT_TRUE(fs::is_directory(data / "SONVIA.db" / "inside"));
    EXPECT_EQ(0600, ModeOf(machine / "SONVIA.dat"));
    EXPECT_EQ(0640, ModeOf(home.Settings() / "options.xml"));
    EXPECT_EQ(0600, ModeOf(data / "skins")) << "a file where a folder belongs gets no search bits";
}

TEST(PathManager, UserDirsNameTheMusicAndPicturesFolders)
{
    TemporaryHome home;
    fs::create_directories(home.Root() / "config");
    // Music names a folder below the home folder and is followed. Pictures names "$HOME/", which
    // is the home folder itself, and falls back to the default "Pictures".
    Sonvia::Testing::WriteWholeFile(home.Root() / "config" / "user-dirs.dirs",
                                    "# comment\nXDG_MUSIC_DIR=\"$HOME/Songs\"\nXDG_PICTURES_DIR=\"$HOME/\"\n");
    PathManager paths(sonvia::FromPath(home.AppData()));
    paths.Initialize();
    EXPECT_EQ(home.Root() / "home" / "Songs", P(paths.GetMusicFolder()));
    EXPECT_TRUE(fs::is_directory(home.Root() / "home" / "Songs"));
    EXPECT_EQ(home.Root() / "home" / "Pictures", P(paths.GetPicturesFolder())) << "the home folder itself means unset";
}

// The file holds the names' bytes with the shell's escapes; whatever they
// are, the folder is the one named, and its path gives those bytes back.
TEST(PathManager, UserDirsNamesOfAnyCharacters)
{
    // Each case pairs the text in the file with the name expected on disk. In the last one the
    // file holds a backslash before each quote, dollar sign, backquote and backslash, and reading
    // drops exactly that one: \$c becomes $c and \\e becomes \e.
    const struct {
        const char* what;
        std::string written;  // between the quotes, after "$HOME/"
        std::string folder;   // the name on the disk
    } cases[] = {
        {"accents, CJK and an emoji", "Musique \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8E\xB5",
         "Musique \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8E\xB5"},
        {"bytes that are no UTF-8", "M\xFCsik \xE9", "M\xFCsik \xE9"},
        {"the shell's escapes", "a \\\"b\\\" \\$c \\`d\\` \\\\e", "a \"b\" $c `d` \\e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, so a folder made by an earlier one cannot satisfy the check.
        TemporaryHome home;
        fs::create_directories(home.Root() / "config");
        Sonvia::Testing::WriteWholeFile(home.Root() / "config" / "user-dirs.dirs",
                                        "XDG_MUSIC_DIR=\"$HOME/" + c.written + "\"\n");
        PathManager paths(sonvia::FromPath(home.AppData()));
        paths.Initialize();
        const fs::path expected = home.Root() / "home" / c.folder;
        // Compares raw bytes. "M\xFCsik" is not valid UTF-8, so it survives the trip through a
        // wide string only if the conversion keeps undecodable bytes recoverable.
        EXPECT_EQ(expected.native(), sonvia::PathBytes(paths.GetMusicFolder()));
        EXPECT_TRUE(fs::is_directory(expected));
    }
}

TEST(PathManager, PermissionsProbeAndSetter)
{
    TemporaryHome home;
    const fs::path file = home.Root() / "file";
    Sonvia::Testing::WriteWholeFile(file, "x");
    // Neither call needs Initialize or an application folder.
    PathManager paths;
    paths.SetPermissions(sonvia::FromPath(file), 0444);
    EXPECT_EQ(0444, ModeOf(file));
    EXPECT_TRUE(paths.CheckPermissions(sonvia::FromPath(file), false));
    // Root may write to a file whatever its mode, so the refusal of write access to a 0444 file
    // can be tested only as another user.
    if (geteuid() != 0) {
        EXPECT_FALSE(paths.CheckPermissions(sonvia::FromPath(file), true));
    }
    EXPECT_FALSE(paths.CheckPermissions(sonvia::FromPath(home.Root() / "missing"), false));
    paths.SetPermissions(sonvia::FromPath(home.Root() / "missing"), 0644);  // logged, not thrown
}

// The scheme argument works both ways. An empty one is filled from the URL with its case kept, and
// stays empty if the URL has none; one passed in is kept and decides the answer, so "/anything"
// with "ftp" is remote. HTTP in capitals counts as remote, while https and file do not.
TEST(PathManager, RemoteSchemes)
{
    struct Case {
        const wchar_t* url;
        const wchar_t* schemeIn;
        bool remote;
        const wchar_t* schemeOut;
    };
    const Case cases[] = {
        {L"HTTP://host/song.mp3", L"", true, L"HTTP"},
        {L"ftp://host/a", L"", true, L"ftp"},
        {L"https://host/a", L"", false, L"https"},
        {L"/home/user/song.mp3", L"", false, L""},
        {L"file:///home/user/song.mp3", L"", false, L"file"},
        {L"/anything", L"ftp", true, L"ftp"},
        {L"", L"", false, L""},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, because the call writes into it.
        std::wstring scheme = c.schemeIn;
        EXPECT_EQ(c.remote, PathManager::IsRemote(c.url, scheme)) << c.url;
        EXPECT_EQ(c.schemeOut, scheme) << c.url;
    }
}

// Only the path part is returned: scheme, host and query are dropped. Escapes are decoded to bytes
// first and then read as UTF-8, so %C3%A9 becomes one character and %2F a real slash. If the bytes
// are not UTF-8, the location keeps its escapes, and a plus sign is not turned into a blank.
TEST(PathManager, UnescapeLocationReadsEscapedBytesAsUtf8)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"file:///home/u/caf%C3%A9.mp3", L"/home/u/caf\u00e9.mp3"},
        {L"/music/a%20b.mp3", L"/music/a b.mp3"},
        {L"http://host/x%2Fy.mp3?q=1", L"/x/y.mp3"},
        {L"", L""},
        {L"/music/%FF.mp3", L"/music/%FF.mp3"},   // not UTF-8: unchanged
        {L"/music/100%.mp3", L"/music/100%.mp3"}, // no escape
        {L"/caf\u00e9/a+b.mp3", L"/caf\u00e9/a+b.mp3"},
    };
    for (const auto& [location, expected] : cases)
        EXPECT_EQ(std::wstring(expected), PathManager::UnescapeLocation(location)) << location;
}

}  // namespace
