// One running player per user: the arguments a later start hands on, and
// the instance lock with its private folder, including locks that crashed
// runs left behind and a player that gives up while later starts wait.
// A second player is a forked child: the lock belongs to a process.
#include "FileSystemPath.h"
#include "InstanceChannel.h"
#include "InstanceLock.h"
#include "InstanceTesting.h"
#include "OpenArguments.h"
#include "PlayerInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Sonvia::Testing::EventuallyTrue;
using Sonvia::Testing::ExitStatusOf;
using Sonvia::Testing::ForkedChild;
using Sonvia::Testing::Inbox;
using Sonvia::Testing::Pipe;
using Sonvia::Testing::ScopedVariable;
using Sonvia::Testing::StartChild;
using Sonvia::UI::InstanceChannel;
using Sonvia::UI::InstanceLock;
using Sonvia::UI::OpenArguments;
using Sonvia::UI::PlayerInstance;

constexpr uid_t kNobody = 65534;

// A fresh folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "sonvia-instance-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            mPath = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

int ModeOf(const fs::path& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

TEST(OpenArguments, RelativePathsAndFileAddressesBecomeAbsolutePathsOthersStay)
{
    const struct {
        const wchar_t* argument;
        const wchar_t* resolved;
    } cases[] = {
        {L"song.mp3", L"/home/u/Music/song.mp3"},
        {L"./a/../list.m3u", L"/home/u/Music/list.m3u"},
        {L"Albums/Live", L"/home/u/Music/Albums/Live"},
        {L"a:b.mp3", L"/home/u/Music/a:b.mp3"},
        {L"/srv/song.mp3", L"/srv/song.mp3"},
        {L"sns://www.example.com/skins/room.sns", L"sns://www.example.com/skins/room.sns"},
        {L"http://radio.example/stream.mp3", L"http://radio.example/stream.mp3"},
        {L"HTTPS://radio.example/my song.mp3", L"HTTPS://radio.example/my song.mp3"},
        {L"http:/etc/passwd", L"http:/etc/passwd"},
        {L"file:///tmp/My%20Song.mp3", L"/tmp/My Song.mp3"},
        {L"FILE://localhost/tmp/%C3%A9t%C3%A9.mp3", L"/tmp/\u00e9t\u00e9.mp3"},
        {L"file://otherhost/tmp/a.mp3", L"file://otherhost/tmp/a.mp3"},
        {L"file:///tmp/%ZZ.mp3", L"file:///tmp/%ZZ.mp3"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.resolved, OpenArguments::Resolve(c.argument, L"/home/u/Music")) << c.argument;
    EXPECT_EQ(sonvia::FromPath(fs::current_path()), OpenArguments::WorkingFolder());
}

class PlayerInstanceTest : public ::testing::Test {
protected:
    PlayerInstanceTest() : runtime("XDG_RUNTIME_DIR", home.Path().c_str()) {}

    fs::path Folder() const { return home.Path() / "SONVIA"; }

    // A later start in another process: its claim, as its exit status.
    // It ends its wait when `stop` becomes readable.
    ForkedChild StartLater(const std::vector<std::string>& arguments, int stop = -1)
    {
        return StartChild([&] {
            PlayerInstance later;
            InstanceChannel::SendOptions sending;
            sending.stop = stop;
            std::string note;
            return static_cast<int>(later.Take(arguments, nullptr, note, sending));
        });
    }
    int LaterStart(const std::vector<std::string>& arguments)
    {
        ForkedChild later = StartLater(arguments);
        return ExitStatusOf(later);
    }

    TemporaryFolder home;
    ScopedVariable runtime;
};

TEST_F(PlayerInstanceTest, TheFirstStartIsThePlayerLaterOnesHandOverUntilItGoes)
{
    Inbox inbox;
    std::string note;
    auto first = std::make_unique<PlayerInstance>();
    ASSERT_EQ(PlayerInstance::Claim::First, first->Take({"/music/first.mp3"}, inbox.Receiver(), note)) << note;
    first->Open();
    EXPECT_EQ(0700, ModeOf(Folder()));
    EXPECT_EQ(0600, ModeOf(Folder() / PlayerInstance::LockName));
    EXPECT_EQ(0600, ModeOf(Folder() / PlayerInstance::SocketName));
    EXPECT_TRUE(inbox.Requests().empty()) << "the player opens its own arguments itself";

    EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::HandedOver), LaterStart({"/music/second.mp3", "sns://h/x.sns"}));
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ((std::vector<std::string>{"/music/second.mp3", "sns://h/x.sns"}), inbox.Requests()[0]);

    first->Release();
    EXPECT_FALSE(fs::exists(Folder() / PlayerInstance::LockName));
    EXPECT_FALSE(fs::exists(Folder() / PlayerInstance::SocketName));
    EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::First), LaterStart({}));
}

TEST_F(PlayerInstanceTest, ALaterStartWaitsForThePlayerAndBecomesItWhenThePlayerGivesUp)
{
    Inbox inbox;
    std::string note;
    auto first = std::make_unique<PlayerInstance>();
    ASSERT_EQ(PlayerInstance::Claim::First, first->Take({}, inbox.Receiver(), note)) << note;

    // One that is stopped while it waits hands nothing over, now or later.
    Pipe stop;
    ASSERT_TRUE(stop.IsOpen());
    ForkedChild stopped = StartLater({"/music/stopped.mp3"}, stop.Reading());
    ASSERT_TRUE(EventuallyTrue([&] { return first->WaitingRequests() == 1; }));
    ASSERT_EQ(1, ::write(stop.Writing(), "x", 1));
    EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::Stopped), ExitStatusOf(stopped));
    ASSERT_TRUE(EventuallyTrue([&] { return first->WaitingRequests() == 0; }));

    // The player's start fails before it takes requests: the waiting start
    // is let go, and becomes the player itself.
    ForkedChild later = StartLater({"/music/later.mp3"});
    ASSERT_TRUE(EventuallyTrue([&] { return first->WaitingRequests() == 1; }));
    first->Release();
    EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::First), ExitStatusOf(later));
    EXPECT_TRUE(inbox.Requests().empty());
}

// A later start kept waiting past its own time-out by a player still
// starting, then refused once (the player closing, here only at first), asks
// again and is taken: the refusal, not the long wait, begins its deadline.
TEST_F(PlayerInstanceTest, ALaterStartRefusedAfterALongWaitAsksAgain)
{
    Inbox inbox;
    std::string note;
    auto first = std::make_unique<PlayerInstance>();
    ASSERT_EQ(PlayerInstance::Claim::First, first->Take({}, inbox.Receiver(), note)) << note;

    const auto timeout = std::chrono::milliseconds(300);
    ForkedChild later = StartChild([&] {
        PlayerInstance start;
        InstanceChannel::SendOptions sending;
        sending.timeout = timeout;
        std::string told;
        return static_cast<int>(start.Take({"/music/later.mp3"}, nullptr, told, sending));
    });
    ASSERT_TRUE(EventuallyTrue([&] { return first->WaitingRequests() == 1; }));
    // Its time-out is over: it began before its request waited.
    const auto over = std::chrono::steady_clock::now() + timeout;
    ASSERT_TRUE(EventuallyTrue([&] { return std::chrono::steady_clock::now() > over; }));
    std::atomic<int> asked{0};
    first->Open([&asked] { return asked++ > 0; });
    EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::HandedOver), ExitStatusOf(later));
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(std::vector<std::string>{"/music/later.mp3"}, inbox.Requests()[0]);
    EXPECT_EQ(2, asked.load());
    first->Release();
}

// While the player serves as many connections as it does at once (silent
// clients here), it closes a further one at once: the later starts ask again
// within their one deadline and get through as soon as one leaves.
TEST_F(PlayerInstanceTest, ACrowdOfLaterStartsIsAskedAgainUntilThePlayerTakesThem)
{
    using Sonvia::Testing::RawClient;
    const struct {
        const char* what;
        size_t starts;
        std::chrono::milliseconds timeout;
        bool oneLeaves;
        PlayerInstance::Claim claim;
    } cases[] = {
        {"one start, a client leaves", 1, std::chrono::seconds(10), true, PlayerInstance::Claim::HandedOver},
        {"a burst of starts, one client leaves", 6, std::chrono::seconds(10), true, PlayerInstance::Claim::HandedOver},
        {"nobody leaves before the deadline", 1, std::chrono::milliseconds(300), false, PlayerInstance::Claim::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Inbox inbox;
        std::string note;
        PlayerInstance first;
        ASSERT_EQ(PlayerInstance::Claim::First, first.Take({}, inbox.Receiver(), note, {}, inbox.Notes())) << note;
        first.Open();

        // Made before the crowd, so that no start holds a copy of its
        // connections; each begins when told.
        Pipe go;
        ASSERT_TRUE(go.IsOpen());
        std::vector<ForkedChild> starts;
        for (size_t i = 0; i < c.starts; ++i) {
            starts.push_back(StartChild([&] {
                go.CloseWriting();
                char byte;
                if (::read(go.Reading(), &byte, 1) != 1)
                    return 9;
                PlayerInstance later;
                InstanceChannel::SendOptions sending;
                sending.timeout = c.timeout;
                return static_cast<int>(later.Take({"/music/" + std::to_string(i) + ".mp3"}, nullptr, note, sending));
            }));
        }
        go.CloseReading();

        const std::string socket = (Folder() / PlayerInstance::SocketName).string();
        std::vector<RawClient> crowd(InstanceChannel::MostConnections);
        for (RawClient& client : crowd)
            ASSERT_TRUE(client.Connect(socket));
        // Accepted after all of them, and closed: the crowd is full.
        RawClient beyond;
        ASSERT_TRUE(beyond.Connect(socket));
        ASSERT_TRUE(beyond.WaitForEnd());
        ASSERT_TRUE(inbox.WaitForNotes(1));
        EXPECT_EQ(1u, first.TurnedAway());

        const std::string bytes(c.starts, 'x');
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(go.Writing(), bytes.data(), bytes.size()));
        go.CloseWriting();
        if (c.oneLeaves) {
            ASSERT_TRUE(EventuallyTrue([&] { return first.TurnedAway() >= 1 + c.starts; }))
                << "the starts were not turned away";
            crowd.front().Close();
        }
        for (ForkedChild& start : starts)
            EXPECT_EQ(static_cast<int>(c.claim), ExitStatusOf(start));
        if (c.claim == PlayerInstance::Claim::HandedOver) {
            ASSERT_TRUE(inbox.WaitFor(c.starts));
            EXPECT_EQ(c.starts, inbox.Requests().size());
        } else {
            EXPECT_TRUE(inbox.Requests().empty());
            // Asked again every few milliseconds, told at most once a second.
            EXPECT_LE(inbox.NoteLines().size(), 2u);
        }
    }
}

// Whatever a killed or crashed run left in the lock file, the next start is
// the player at once, and a start after it hands over to it.
TEST_F(PlayerInstanceTest, ALockFileACrashedRunLeftDoesNotStopTheNextStart)
{
    fs::create_directories(Folder());
    fs::permissions(Folder(), fs::perms::owner_all);
    const fs::path lock = Folder() / PlayerInstance::LockName;

    // A process whose number a lock may name: one that is gone, and one
    // that lives but is not a player (it waits here on a pipe).
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    Pipe wait;
    ASSERT_TRUE(wait.IsOpen());
    ForkedChild stranger(::fork());
    ASSERT_GE(stranger.Pid(), 0);
    if (stranger.Pid() == 0) {
        char byte;
        wait.CloseWriting();
        ::_exit(::read(wait.Reading(), &byte, 1) < 0 ? 1 : 0);
    }
    wait.CloseReading();

    const struct {
        const char* what;
        std::string text;
        fs::perms mode;
    } cases[] = {
        {"its process gone", std::to_string(gone), fs::perms::owner_read | fs::perms::owner_write},
        {"its number since another process's", std::to_string(stranger.Pid()),
         fs::perms::owner_read | fs::perms::owner_write},
        {"killed before it wrote its number", "", fs::perms::owner_read | fs::perms::owner_write},
        {"killed while it wrote it, before its mode was set", "12", fs::perms::owner_read | fs::perms::owner_write |
                                                                     fs::perms::group_read | fs::perms::others_read},
        {"not a number", "\x01lock\n", fs::perms::owner_read | fs::perms::owner_write},
    };
    Inbox inbox;
    size_t handed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(lock, std::ios::trunc) << c.text;
        fs::permissions(lock, c.mode);
        // Its socket stayed behind as well.
        std::ofstream(Folder() / PlayerInstance::SocketName, std::ios::trunc);
        std::string note;
        PlayerInstance player;
        ASSERT_EQ(PlayerInstance::Claim::First, player.Take({}, inbox.Receiver(), note)) << note;
        EXPECT_EQ(0600, ModeOf(lock));
        player.Open();
        EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::HandedOver), LaterStart({"/a.mp3"}));
        ASSERT_TRUE(inbox.WaitFor(++handed));
    }
    wait.CloseWriting();
    stranger.Wait();
}

// A player that holds the lock and has not served its channel yet (its
// number not even written, a start held on a loaded machine) keeps its place
// however long that takes: a later start waits for it and hands over, or,
// given less time, fails; it never takes the lock, nor runs beside it.
TEST_F(PlayerInstanceTest, APlayerHoldingTheLockIsWaitedForHoweverSlowItsStart)
{
    ASSERT_TRUE(fs::create_directories(Folder()));
    fs::permissions(Folder(), fs::perms::owner_all);
    const std::string lock = (Folder() / PlayerInstance::LockName).string();
    const std::string socket = (Folder() / PlayerInstance::SocketName).string();

    Pipe locked;
    Pipe go;
    ASSERT_TRUE(locked.IsOpen() && go.IsOpen());
    ForkedChild holder = StartChild([&] {
        locked.CloseReading();
        go.CloseWriting();
        InstanceLock held;
        std::string error;
        if (held.Take(lock, error) != InstanceLock::Taken::Yes)
            return 2;
        // As it is before its number is written.
        if (::truncate(lock.c_str(), 0) != 0 || ::write(locked.Writing(), "x", 1) != 1)
            return 3;
        char byte;
        if (::read(go.Reading(), &byte, 1) != 1)
            return 4;
        Inbox inbox;
        InstanceChannel channel;
        if (!channel.Serve(socket, inbox.Receiver(), error))
            return 5;
        channel.Open();
        if (!inbox.WaitFor(1))
            return 6;
        return inbox.Requests()[0] == std::vector<std::string>{"/music/patient.mp3"} ? 0 : 7;
    });
    locked.CloseWriting();
    go.CloseReading();
    char byte;
    ASSERT_EQ(1, ::read(locked.Reading(), &byte, 1));
    struct stat taken;
    ASSERT_EQ(0, ::stat(lock.c_str(), &taken));
    ASSERT_EQ(0, taken.st_size);

    auto laterStart = [&](std::chrono::milliseconds startUpTimeout, int told, const std::string& song) {
        return StartChild([&, startUpTimeout, told, song] {
            PlayerInstance later;
            InstanceChannel::SendOptions sending;
            sending.startUpTimeout = startUpTimeout;
            sending.onWaiting = [told] {
                if (told >= 0 && ::write(told, "x", 1) != 1)
                    ::_exit(8);
            };
            std::string note;
            const PlayerInstance::Claim claim = later.Take({song}, nullptr, note, sending);
            if (claim == PlayerInstance::Claim::Failed && note.find("did not serve") == std::string::npos)
                return 9;
            return static_cast<int>(claim);
        });
    };
    ForkedChild hasty = laterStart(std::chrono::milliseconds(300), -1, "/music/hasty.mp3");
    EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::Failed), ExitStatusOf(hasty));
    // The lock is still the player's, and held.
    struct stat now;
    ASSERT_EQ(0, ::stat(lock.c_str(), &now));
    EXPECT_TRUE(now.st_dev == taken.st_dev && now.st_ino == taken.st_ino);
    InstanceLock probe;
    std::string error;
    EXPECT_EQ(InstanceLock::Taken::Held, probe.Take(lock, error)) << error;

    // Told once it has waited a while for the player to serve; then the player serves.
    Pipe told;
    ASSERT_TRUE(told.IsOpen());
    ForkedChild patient = laterStart(InstanceChannel::SendOptions().startUpTimeout, told.Writing(), "/music/patient.mp3");
    told.CloseWriting();
    ASSERT_EQ(1, ::read(told.Reading(), &byte, 1));
    ASSERT_EQ(1, ::write(go.Writing(), "x", 1));
    EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::HandedOver), ExitStatusOf(patient));
    EXPECT_EQ(0, ExitStatusOf(holder));
}

TEST_F(PlayerInstanceTest, ThePrivateFolderIsTheUsersOwnOrAFallbackNeverAnotherUsers)
{
    std::string error;
    // Made private when it was not.
    fs::create_directories(Folder());
    fs::permissions(Folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                                  fs::perms::group_exec | fs::perms::others_exec);
    EXPECT_EQ(Folder().string(), PlayerInstance::PrivateFolder(error)) << error;
    EXPECT_EQ(0700, ModeOf(Folder()));

    TemporaryFolder temporary;
    ScopedVariable tmpdir("TMPDIR", temporary.Path().c_str());
    const fs::path fallback = temporary.Path() / ("sonvia-" + std::to_string(::geteuid()));

    // A link in place of the folder is not followed.
    fs::remove_all(Folder());
    fs::create_directory_symlink(temporary.Path(), Folder());
    EXPECT_EQ(fallback.string(), PlayerInstance::PrivateFolder(error)) << error;
    EXPECT_EQ(0700, ModeOf(fallback));
    fs::remove(Folder());

    {
        ScopedVariable relative("XDG_RUNTIME_DIR", "runtime");
        EXPECT_EQ(fallback.string(), PlayerInstance::PrivateFolder(error)) << error;
    }
    {
        ScopedVariable unset("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(fallback.string(), PlayerInstance::PrivateFolder(error)) << error;
    }
    if (::geteuid() == 0) {
        // Someone else's folders serve nobody else.
        ASSERT_EQ(0, ::chown(home.Path().c_str(), kNobody, kNobody));
        EXPECT_EQ(fallback.string(), PlayerInstance::PrivateFolder(error)) << error;
        ASSERT_EQ(0, ::chown(fallback.c_str(), kNobody, kNobody));
        EXPECT_EQ("", PlayerInstance::PrivateFolder(error));
        EXPECT_NE(std::string::npos, error.find("not a folder of this user")) << error;
        // Then the program runs on its own.
        PlayerInstance alone;
        std::string note;
        EXPECT_EQ(PlayerInstance::Claim::Alone, alone.Take({}, nullptr, note));
        EXPECT_NE(std::string::npos, note.find("no private runtime folder")) << note;
        ASSERT_EQ(0, ::chown(home.Path().c_str(), 0, 0));
        ASSERT_EQ(0, ::chown(fallback.c_str(), 0, 0));
    }
}

}  // namespace
