// One running player per user: the arguments a later start hands on, the
// channel it hands them over (and who may use it), and the instance lock
// with its private folder, including locks that crashed runs left behind.
// A second player is a forked child: the lock belongs to a process.
#include "InstanceChannel.h"
#include "OpenArguments.h"
#include "PlayerInstance.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Sonvia::UI::InstanceChannel;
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

// Sets an environment variable (null: unsets it) for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : mName(name)
    {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        if (mHad)
            mOld = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (mHad)
            ::setenv(mName.c_str(), mOld.c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }

private:
    std::string mName;
    std::string mOld;
    bool mHad = false;
};

// What a serving channel received, for the test's thread to wait on.
class Inbox {
public:
    InstanceChannel::Receiver Receiver()
    {
        return [this](std::vector<std::string> arguments) {
            std::lock_guard<std::mutex> guard(mLock);
            mRequests.push_back(std::move(arguments));
            mChanged.notify_all();
        };
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::seconds(30), [&] { return mRequests.size() >= count; });
    }
    std::vector<std::vector<std::string>> Requests()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mRequests;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::vector<std::string>> mRequests;
};

// Runs `body` in a forked child; its return value is the child's exit status.
int InChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ModeOf(const fs::path& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Sends raw bytes as a client would and returns the answer.
std::string RawExchange(const std::string& path, const std::string& bytes)
{
    const int connection = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    std::string answer;
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(connection, SHUT_WR);
        char buffer[64];
        ssize_t received;
        while ((received = ::recv(connection, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<size_t>(received));
    }
    ::close(connection);
    return answer;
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
        {L"file:///tmp/My%20Song.mp3", L"/tmp/My Song.mp3"},
        {L"FILE://localhost/tmp/%C3%A9t%C3%A9.mp3", L"/tmp/\u00e9t\u00e9.mp3"},
        {L"file://otherhost/tmp/a.mp3", L"file://otherhost/tmp/a.mp3"},
        {L"file:///tmp/%ZZ.mp3", L"file:///tmp/%ZZ.mp3"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.resolved, OpenArguments::Resolve(c.argument, L"/home/u/Music")) << c.argument;
    EXPECT_EQ(fs::current_path().wstring(), OpenArguments::WorkingFolder());
}

TEST(InstanceChannel, ARequestReachesTheServerWhichAnswersAndTheSocketIsPrivate)
{
    TemporaryFolder folder;
    const std::string path = (folder.Path() / "instance.socket").string();
    // A crashed run's socket file is replaced.
    std::ofstream(path) << "left";
    Inbox inbox;
    InstanceChannel channel;
    std::string error;
    ASSERT_TRUE(channel.Serve(path, inbox.Receiver(), error)) << error;
    EXPECT_EQ(0600, ModeOf(path));

    const std::vector<std::string> arguments = {"/music/\xC3\xA9t\xC3\xA9.mp3", "sns://host/a.sns?x=1&y=2", ""};
    EXPECT_EQ(InstanceChannel::Sent::Delivered, InstanceChannel::Send(path, arguments, error)) << error;
    EXPECT_EQ(InstanceChannel::Sent::Delivered, InstanceChannel::Send(path, {}, error)) << "nothing to open: still asked";
    ASSERT_TRUE(inbox.WaitFor(2));
    EXPECT_EQ(arguments, inbox.Requests()[0]);
    EXPECT_TRUE(inbox.Requests()[1].empty());

    // Not a request: no answer, nothing received, and the next one is served.
    EXPECT_EQ("", RawExchange(path, std::string("GET / HTTP/1.0\r\n\r\n")));
    EXPECT_EQ("", RawExchange(path, std::string("SONVIA-OPEN 1\0/unterminated", 27)));
    EXPECT_EQ("OK", RawExchange(path, std::string("SONVIA-OPEN 1\0/x.mp3\0", 21)));
    ASSERT_TRUE(inbox.WaitFor(3));
    EXPECT_EQ(3u, inbox.Requests().size());
    EXPECT_EQ(std::vector<std::string>{"/x.mp3"}, inbox.Requests()[2]);

    channel.Stop();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(InstanceChannel::Sent::NobodyListens, InstanceChannel::Send(path, arguments, error));
}

TEST(InstanceChannel, AProcessOfAnotherUserIsRefusedEitherWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to become another user";
    TemporaryFolder folder;
    // Reachable by anyone, so that only the check of the peer stands in the way.
    fs::permissions(folder.Path(), fs::perms::all);
    const std::string path = (folder.Path() / "instance.socket").string();
    Inbox inbox;
    InstanceChannel channel;
    std::string error;
    ASSERT_TRUE(channel.Serve(path, inbox.Receiver(), error)) << error;
    ::chmod(path.c_str(), 0666);
    EXPECT_EQ(1, InChild([&] {
                  if (::setuid(kNobody) != 0)
                      return 9;
                  return RawExchange(path, InstanceChannel::BuildRequest({"/etc/shadow"})).empty() ? 1 : 0;
              }));
    channel.Stop();
    EXPECT_TRUE(inbox.Requests().empty());

    // A socket another user serves gets nothing from this user.
    int ready[2];
    int done[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(done));
    const pid_t server = ::fork();
    if (server == 0) {
        if (::setuid(kNobody) != 0)
            ::_exit(9);
        InstanceChannel other;
        std::string reason;
        bool served = other.Serve(path, [](std::vector<std::string>) { ::_exit(3); }, reason);
        ::chmod(path.c_str(), 0666);
        const char byte = served ? 1 : 0;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(8);
        char wait;
        if (::read(done[0], &wait, 1) < 0)
            ::_exit(8);
        other.Stop();
        ::_exit(0);
    }
    char served = 0;
    ASSERT_EQ(1, ::read(ready[0], &served, 1));
    ASSERT_EQ(1, served);
    EXPECT_EQ(InstanceChannel::Sent::Failed, InstanceChannel::Send(path, {"/music/a.mp3"}, error));
    EXPECT_NE(std::string::npos, error.find("another user")) << error;
    EXPECT_EQ(1, ::write(done[1], "x", 1));
    int status = 0;
    ::waitpid(server, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's server received the request";
    for (int end : {ready[0], ready[1], done[0], done[1]})
        ::close(end);
}

TEST(InstanceChannel, RequestsAreParsedStrictly)
{
    std::vector<std::string> arguments;
    EXPECT_TRUE(InstanceChannel::ParseRequest(InstanceChannel::BuildRequest({"a", "", "b c"}), arguments));
    EXPECT_EQ((std::vector<std::string>{"a", "", "b c"}), arguments);
    EXPECT_TRUE(InstanceChannel::ParseRequest(std::string("SONVIA-OPEN 1\0", 14), arguments));
    EXPECT_TRUE(arguments.empty());
    for (const std::string& bad : {std::string(), std::string("SONVIA-OPEN 1"), std::string("SONVIA-OPEN 2\0a\0", 16),
                                   std::string("\0", 1), std::string("a\0SONVIA-OPEN 1\0", 16)})
        EXPECT_FALSE(InstanceChannel::ParseRequest(bad, arguments)) << bad;
}

class PlayerInstanceTest : public ::testing::Test {
protected:
    PlayerInstanceTest() : runtime("XDG_RUNTIME_DIR", home.Path().c_str()) {}

    fs::path Folder() const { return home.Path() / "SONVIA"; }

    // A later start in another process: its claim, as its exit status.
    int LaterStart(const std::vector<std::string>& arguments)
    {
        return InChild([&] {
            PlayerInstance later;
            std::string note;
            return static_cast<int>(later.Take(arguments, nullptr, note));
        });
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

TEST_F(PlayerInstanceTest, ALockACrashedRunLeftDoesNotStopTheNextStart)
{
    fs::create_directories(Folder());
    fs::permissions(Folder(), fs::perms::owner_all);
    const fs::path lock = Folder() / PlayerInstance::LockName;
    auto leaveLock = [&](pid_t holder) {
        std::ofstream(lock, std::ios::trunc) << holder;
        fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
        // Its socket stayed behind as well.
        std::ofstream(Folder() / PlayerInstance::SocketName, std::ios::trunc);
    };

    // Its process is gone.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    leaveLock(gone);
    Inbox inbox;
    std::string note;
    {
        PlayerInstance player;
        ASSERT_EQ(PlayerInstance::Claim::First, player.Take({}, inbox.Receiver(), note)) << note;
        EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::HandedOver), LaterStart({"/a.mp3"}));
    }

    // Its number now belongs to a process that is not a player (it waits
    // here on a pipe): nobody serves the channel, so the lock is taken over.
    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe(pipeEnds));
    const pid_t stranger = ::fork();
    if (stranger == 0) {
        char byte;
        ::close(pipeEnds[1]);
        ::_exit(::read(pipeEnds[0], &byte, 1) < 0 ? 1 : 0);
    }
    ::close(pipeEnds[0]);
    leaveLock(stranger);
    {
        PlayerInstance player;
        EXPECT_EQ(PlayerInstance::Claim::First, player.Take({}, inbox.Receiver(), note)) << note;
        EXPECT_EQ(static_cast<int>(PlayerInstance::Claim::HandedOver), LaterStart({"/b.mp3"}));
    }
    ::close(pipeEnds[1]);
    ::waitpid(stranger, nullptr, 0);
    ASSERT_TRUE(inbox.WaitFor(2));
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
