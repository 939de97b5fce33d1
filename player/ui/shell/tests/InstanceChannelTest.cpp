// The channel a later start hands its arguments over: what it carries,
// who may use it, that a request is carried out exactly when its sender
// reports success, that no client keeps another waiting, and that a sender
// never waits without limit.
#include "InstanceChannel.h"
#include "InstanceTesting.h"
#include "PlayerInstance.h"

#include "CoreTestSupport.h"
#include "ForkedChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Sonvia::Testing::EventuallyTrue;
using Sonvia::Testing::ExitStatusOf;
using Sonvia::Testing::ForkedChild;
using Sonvia::Testing::Inbox;
using Sonvia::Testing::Pipe;
using Sonvia::Testing::RawClient;
using Sonvia::Testing::ScopedVariable;
using Sonvia::Testing::StartChild;
using Sonvia::Testing::TemporaryFolder;
using Sonvia::UI::InstanceChannel;
using Sonvia::UI::PlayerInstance;

// The user the forked children of the other-user test switch to with setuid before they act as a
// foreign client or a foreign server.
constexpr uid_t kNobody = 65534;

// lstat examines the path itself, not what a symbolic link points to. A path that cannot be
// examined gives -1, which equals no mode, so a comparison with 0600 fails rather than passing by
// accident.
int ModeOf(const fs::path& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Sends raw bytes as a client would, ends its writing, and returns the answer.
std::string RawExchange(const std::string& path, const std::string& bytes)
{
    RawClient client;
    if (!client.Connect(path))
        return "no connection";
    // The result is left unchecked because callers judge by the answer. An exchange ended without
    // a word gives an empty string, which differs from the "no connection" above, so a failed
    // connect cannot pass for a request that was turned down.
    client.Write(bytes);
    client.EndWriting();
    return client.Read();
}

// A pipe whose reading end serves as a sender's stop descriptor.
class StopPipe {
public:
    StopPipe()
    {
        if (::pipe(mEnds) != 0)
            ADD_FAILURE() << "pipe";
    }
    ~StopPipe()
    {
        ::close(mEnds[0]);
        ::close(mEnds[1]);
    }
    int Descriptor() const { return mEnds[0]; }
    // One byte makes the reading end readable. Nothing in this class reads it back, so a raised
    // pipe is not lowered again and a test that needs another stop makes a new one.
    void Raise() const
    {
        if (::write(mEnds[1], "x", 1) != 1)
            ADD_FAILURE() << "write";
    }

private:
    // If pipe() fails the ends stay -1, and the destructor's close calls then merely fail with
    // EBADF instead of closing a descriptor that belongs to something else.
    int mEnds[2] = {-1, -1};
};

// A channel served from a fresh folder.
class ServedChannel {
public:
    // Serves but does not open: a test calls Open itself, or leaves it out to keep requests
    // waiting. The check is an EXPECT because gtest's ASSERT macros return from the function,
    // which a constructor does not allow.
    explicit ServedChannel(std::chrono::milliseconds timeout = std::chrono::seconds(InstanceChannel::ExchangeTimeoutSeconds))
        : channel(timeout)
    {
        std::string error;
        EXPECT_TRUE(channel.Serve(Path(), inbox.Receiver(), error, inbox.Notes())) << error;
    }
    std::string Path() const { return (folder.Path() / "instance.socket").string(); }

    // The order matters. Members are destroyed last to first, so the channel goes while the inbox
    // it delivers to and the folder holding its socket still exist.
    TemporaryFolder folder;
    Inbox inbox;
    InstanceChannel channel;
};

TEST(InstanceChannel, ARequestReachesTheServerOnceOpenAndTheSocketIsPrivate)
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
    channel.Open();

    // Bytes outside ASCII, an address with query characters and an empty last argument: all three
    // must arrive unchanged, and the empty one must not be taken for the end of the list.
    const std::vector<std::string> arguments = {"/music/\xC3\xA9t\xC3\xA9.mp3", "sns://host/a.sns?x=1&y=2", ""};
    EXPECT_EQ(InstanceChannel::Sent::Delivered, InstanceChannel::Send(path, arguments, error)) << error;
    EXPECT_EQ(InstanceChannel::Sent::Delivered, InstanceChannel::Send(path, {}, error)) << "nothing to open: still asked";
    // Waits rather than looking at once, so the test does not depend on the receiver having run
    // for both requests by the time Send returns.
    ASSERT_TRUE(inbox.WaitFor(2));
    EXPECT_EQ(arguments, inbox.Requests()[0]);
    EXPECT_TRUE(inbox.Requests()[1].empty());

    channel.Stop();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(InstanceChannel::Sent::NobodyListens, InstanceChannel::Send(path, arguments, error));
}

// A start that has reported success is carried out before any start made
// after it. The starts hand over as the program's later starts do
// (PlayerInstance, in a process of its own): one that comes while the
// player still serves as many connections as it does at once is turned
// away, and asks again.
TEST(InstanceChannel, StartsOneAfterAnotherAreCarriedOutInThatOrder)
{
    TemporaryFolder runtime;
    // Set before the player takes its place and before the fork, so that the child inherits it and
    // its starts look for the player in the same folder.
    const ScopedVariable variable("XDG_RUNTIME_DIR", runtime.Path().c_str());
    Inbox inbox;
    std::string note;
    PlayerInstance player;
    ASSERT_EQ(PlayerInstance::Claim::First, player.Take({}, inbox.Receiver(), note, {}, inbox.Notes())) << note;
    player.Open();

    constexpr size_t kStarts = 200;
    std::vector<std::vector<std::string>> sent;
    for (size_t i = 0; i < kStarts; ++i)
        sent.push_back({"/music/" + std::to_string(i) + ".mp3"});
    // The child has its own copy of the memory, so a string it fills is lost to the test. This
    // file carries the number of the failed start, its claim and its reason back for the message
    // of the assertion.
    const fs::path failure = runtime.Path() / "failure";
    ForkedChild starts = StartChild([&] {
        for (size_t i = 0; i < kStarts; ++i) {
            // A new instance for each turn, as each start would be a program of its own. The next
            // one begins after this one has reported HandedOver, and that is what makes the order
            // of the requests something to check.
            PlayerInstance later;
            std::string why;
            const PlayerInstance::Claim claim = later.Take(sent[i], nullptr, why);
            if (claim != PlayerInstance::Claim::HandedOver) {
                std::ofstream(failure) << "start " << i << ": claim " << static_cast<int>(claim) << ": " << why;
                return 1;
            }
        }
        return 0;
    });
    ASSERT_EQ(0, ExitStatusOf(starts)) << std::ifstream(failure).rdbuf();
    ASSERT_TRUE(inbox.WaitFor(kStarts));
    // Comparing the whole lists, "/music/0.mp3" to "/music/199.mp3", catches a lost, a doubled and
    // a swapped request alike.
    EXPECT_EQ(sent, inbox.Requests());
}

TEST(InstanceChannel, ARequestIsCarriedOutExactlyWhenItsSenderConfirmsIt)
{
    ServedChannel served;
    served.channel.Open();
    // Also used below with "GO\n" already attached: a confirmation sent ahead of the player's
    // "READY" makes the bytes more than a request, so they get no answer.
    const std::string request = InstanceChannel::BuildRequest({"/x.mp3"});
    // Not a request, or not this version's: no answer.
    for (const std::string& bytes : {std::string("GET / HTTP/1.0\r\n\r\n"), std::string("SONVIA-OPEN 1\0/x.mp3\0", 21),
                                     std::string("SONVIA-OPEN 2\0" "1\0/unterminated", 29), request + "GO\n"})
        EXPECT_EQ("", RawExchange(served.Path(), bytes)) << bytes;

    // A sender that stops writing, or goes, after the player is ready has given up.
    EXPECT_EQ("READY\n", RawExchange(served.Path(), request));
    {
        RawClient client;
        ASSERT_TRUE(client.Connect(served.Path()));
        ASSERT_TRUE(client.Write(request));
        // Six bytes are exactly "READY\n". The block then ends and the client goes without having
        // confirmed, which is the second way of giving up; the exchange above, which ended its
        // writing, was the first.
        EXPECT_EQ("READY\n", client.Read(6));
    }
    // One note for each of the two senders that gave up. Waiting for both shows that the player
    // has finished with them, so the empty inbox checked next is not just an early look.
    ASSERT_TRUE(served.inbox.WaitForNotes(2));
    EXPECT_TRUE(served.inbox.Requests().empty());

    RawClient client;
    ASSERT_TRUE(client.Connect(served.Path()));
    ASSERT_TRUE(client.Write(request));
    EXPECT_EQ("READY\n", client.Read(6));
    ASSERT_TRUE(client.Write("GO\n"));
    ASSERT_TRUE(served.inbox.WaitFor(1));
    EXPECT_EQ(std::vector<std::string>{"/x.mp3"}, served.inbox.Requests()[0]);
    // Still two: neither the malformed requests nor the confirmed one left a note.
    EXPECT_EQ(2u, served.inbox.NoteLines().size());
}

TEST(InstanceChannel, AConfirmationAfterThePlayerGaveUpFailsAtTheSender)
{
    // A short exchange time, so that the player gives up on the unconfirmed request after 200
    // milliseconds and the test need not sit out the usual limit.
    ServedChannel served(std::chrono::milliseconds(200));
    served.channel.Open();
    RawClient client;
    ASSERT_TRUE(client.Connect(served.Path()));
    ASSERT_TRUE(client.Write(InstanceChannel::BuildRequest({"/late.mp3"})));
    EXPECT_EQ("READY\n", client.Read(6));
    // Stopped, say, until the player's deadline passed.
    ASSERT_TRUE(client.WaitForEnd());
    // Writing to a Unix socket whose other end is closed fails at once. The sender relies on this
    // to learn that its confirmation came too late.
    EXPECT_FALSE(client.Write("GO\n")) << "the sender would report success for a request that is dropped";
    ASSERT_TRUE(served.inbox.WaitForNotes(1));
    EXPECT_TRUE(served.inbox.Requests().empty());
}

TEST(InstanceChannel, SilentAndStalledClientsKeepNobodyWaiting)
{
    ServedChannel served;
    served.channel.Open();
    const std::string request = InstanceChannel::BuildRequest({"/stalled.mp3"});
    // Clients 0 and 1 stay silent, 2 sends the first half of a request, and 3 gets as far as
    // "READY". None of them closes its end before the test is over, so the delivery below happens
    // beside them.
    std::vector<RawClient> clients(4);
    // Connected and silent; half a request; a whole one, never confirmed.
    ASSERT_TRUE(clients[0].Connect(served.Path()));
    ASSERT_TRUE(clients[1].Connect(served.Path()));
    ASSERT_TRUE(clients[2].Connect(served.Path()));
    ASSERT_TRUE(clients[2].Write(request.substr(0, request.size() / 2)));
    ASSERT_TRUE(clients[3].Connect(served.Path()));
    ASSERT_TRUE(clients[3].Write(request));
    EXPECT_EQ("READY\n", clients[3].Read(6));

    std::string error;
    EXPECT_EQ(InstanceChannel::Sent::Delivered, InstanceChannel::Send(served.Path(), {"/a.mp3"}, error)) << error;
    ASSERT_TRUE(served.inbox.WaitFor(1));
    // The first request in the inbox is the later sender's: client 3, whose whole request came
    // earlier but without a "GO", was not carried out ahead of it.
    EXPECT_EQ(std::vector<std::string>{"/a.mp3"}, served.inbox.Requests()[0]);
}

TEST(InstanceChannel, ARequestWaitsUntilTheServerOpensOrItsSenderStops)
{
    ServedChannel served;
    StopPipe stop;
    InstanceChannel::SendOptions options;
    options.stop = stop.Descriptor();
    std::string stoppedError;
    // The sender writes stoppedError on its own thread. The test reads it after stopped.get() has
    // returned, so the two do not touch it at the same time.
    auto stopped = std::async(std::launch::async, [&] {
        return InstanceChannel::Send(served.Path(), {"/stopped.mp3"}, options, stoppedError);
    });
    // Raising the stop before the request has arrived would end the sender too early, and nothing
    // would be shown about a request the server already holds.
    ASSERT_TRUE(EventuallyTrue([&] { return served.channel.WaitingRequests() == 1; }));
    stop.Raise();
    EXPECT_EQ(InstanceChannel::Sent::Stopped, stopped.get()) << stoppedError;
    // The note shows that the server has seen the first sender go. Without this wait, the count of
    // 1 looked for below might still be that sender's.
    ASSERT_TRUE(served.inbox.WaitForNotes(1));

    std::string error;
    auto waiting = std::async(std::launch::async,
                              [&] { return InstanceChannel::Send(served.Path(), {"/waited.mp3"}, error); });
    ASSERT_TRUE(EventuallyTrue([&] { return served.channel.WaitingRequests() == 1; }));
    EXPECT_TRUE(served.inbox.Requests().empty());
    served.channel.Open();
    EXPECT_EQ(InstanceChannel::Sent::Delivered, waiting.get()) << error;
    ASSERT_TRUE(served.inbox.WaitFor(1));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"/waited.mp3"}}), served.inbox.Requests());
}

TEST(InstanceChannel, ARequestToAServerStillStartingWaitsItsStartUpTimeOutAndSaysSo)
{
    ServedChannel served;
    InstanceChannel::SendOptions options;
    // Two limits that can be told apart: 200 milliseconds for an answer, and 1 second once the
    // server has said it is still starting. The channel is not opened here, and the "1 second" in
    // the message shows that the second limit applied.
    options.timeout = std::chrono::milliseconds(200);
    options.startUpTimeout = std::chrono::seconds(1);
    std::string error;
    EXPECT_EQ(InstanceChannel::Sent::Failed, InstanceChannel::Send(served.Path(), {"/a.mp3"}, options, error));
    EXPECT_EQ("the running player did not take the request within 1 second of its answer that it is still starting",
              error);
    ASSERT_TRUE(served.inbox.WaitForNotes(1));
    EXPECT_TRUE(served.inbox.Requests().empty());
}

TEST(InstanceChannel, AClosingServerRefusesAndAStoppedOneDropsWhatWaits)
{
    {
        ServedChannel served;
        // The function given to Open answers false, so the request is refused at the sender and
        // does not reach the inbox.
        served.channel.Open([] { return false; });
        std::string error;
        EXPECT_EQ(InstanceChannel::Sent::Refused, InstanceChannel::Send(served.Path(), {"/a.mp3"}, error));
        ASSERT_TRUE(served.inbox.WaitForNotes(1));
        EXPECT_TRUE(served.inbox.Requests().empty());
    }
    // Not opened, so the request can do nothing but wait. Stop is called once the request is
    // counted as waiting, and must release the sender with Refused instead of leaving it to its
    // time-out.
    ServedChannel served;
    std::string error;
    auto waiting = std::async(std::launch::async,
                              [&] { return InstanceChannel::Send(served.Path(), {"/b.mp3"}, error); });
    ASSERT_TRUE(EventuallyTrue([&] { return served.channel.WaitingRequests() == 1; }));
    served.channel.Stop();
    EXPECT_EQ(InstanceChannel::Sent::Refused, waiting.get()) << error;
    EXPECT_TRUE(served.inbox.Requests().empty());
}

// A socket whose player takes nothing: its queue of connections is full, or
// it accepts and reads but never answers.
class DeafPlayer {
public:
    DeafPlayer(const std::string& path, bool accepting) : mPath(path)
    {
        mListener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(0, ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address));
        // Nothing in this class calls accept, so connections stay in this short queue and a few of
        // them fill it.
        EXPECT_EQ(0, ::listen(mListener, 1));
        // The queue is left empty in this case. The kernel completes a sender's connect without an
        // accept call, so the sender gets connected and then waits for an answer that does not
        // come.
        if (accepting)
            return;
        // Connects until a client finds no room. The clients are kept in mQueued because closing
        // one could give its place to the sender under test.
        for (;;) {
            mQueued.emplace_back();
            if (!mQueued.back().Connect(path, false))
                break;
        }
    }
    ~DeafPlayer()
    {
        ::close(mListener);
        ::unlink(mPath.c_str());
    }

private:
    // Kept for the destructor's unlink: bind fails on a path that exists, and the test makes its
    // next player on the same path.
    std::string mPath;
    int mListener = -1;
    std::vector<RawClient> mQueued;
};

TEST(InstanceChannel, ASenderWaitsNoLongerThanItsTimeOutAndEndsOnItsStopDescriptor)
{
    TemporaryFolder folder;
    const std::string path = (folder.Path() / "instance.socket").string();
    // First the full queue, where the sender fails while connecting ("accept the connection"),
    // then the empty one, where it connects but gets no answer ("take the request").
    for (const bool accepting : {false, true}) {
        DeafPlayer deaf(path, accepting);
        std::string error;
        InstanceChannel::SendOptions options;
        options.timeout = std::chrono::seconds(1);
        EXPECT_EQ(InstanceChannel::Sent::Failed, InstanceChannel::Send(path, {"/a.mp3"}, options, error)) << accepting;
        // The time it was allowed, never the time measured, which runs over.
        EXPECT_EQ(std::string("the running player did not ") +
                      (accepting ? "take the request" : "accept the connection") + " within 1 second",
                  error);

        // A close request while it waits (here: as soon as it says it waits).
        StopPipe stop;
        // Far longer than the stop takes, so that a sender which ignored its descriptor would end
        // as Failed after a minute and not as Stopped.
        options.timeout = std::chrono::seconds(60);
        options.stop = stop.Descriptor();
        bool toldWaiting = false;
        options.onWaiting = [&] {
            toldWaiting = true;
            stop.Raise();
        };
        EXPECT_EQ(InstanceChannel::Sent::Stopped, InstanceChannel::Send(path, {"/a.mp3"}, options, error)) << error;
        EXPECT_TRUE(toldWaiting);
    }
}

// A player that takes one connection, lets the request arrive, reads it or
// not, answers and closes: with the request unread the close resets the
// connection, as a player does to a start beyond the ones it serves.
class ClosingPlayer {
public:
    ClosingPlayer(const std::string& path, bool readRequest, const std::string& answer) : mPath(path)
    {
        mListener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(0, ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address));
        // Listening begins before the thread does, so a sender can connect as soon as the
        // constructor returns; its connection waits in the queue until accept takes it.
        EXPECT_EQ(0, ::listen(mListener, 1));
        // The request flag and the answer are copied, because the thread goes on after the
        // constructor's parameters are gone.
        mThread = std::thread([this, readRequest, answer] {
            const int connection = ::accept(mListener, nullptr, nullptr);
            pollfd arrived = {connection, POLLIN, 0};
            // Waits up to 30 seconds for the first bytes. A close resets the connection if data
            // lies unread, so closing before the request arrived would be a plain end and the
            // reset cases would test nothing.
            EXPECT_EQ(1, ::poll(&arrived, 1, 30000));
            std::string bytes;
            std::vector<std::string> arguments;
            // With readRequest false the loop is skipped and the bytes stay unread. Otherwise the
            // first turn parses an empty string, which counts as Incomplete, and reading goes on
            // until the request is whole or bad, or the sender is gone.
            while (readRequest &&
                   InstanceChannel::ParseRequest(bytes, arguments) == InstanceChannel::Parsed::Incomplete) {
                char buffer[256];
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                bytes.append(buffer, static_cast<size_t>(got));
            }
            if (!answer.empty()) {
                // MSG_NOSIGNAL turns a sender that has already gone into a failed check here,
                // instead of a SIGPIPE that would end the whole test program.
                EXPECT_EQ(static_cast<ssize_t>(answer.size()),
                          ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL));
            }
            ::close(connection);
        });
    }
    ~ClosingPlayer()
    {
        // Joined first, since the thread still uses mListener. accept has no time limit, so a
        // ClosingPlayer that nobody connects to would hang here.
        mThread.join();
        ::close(mListener);
        ::unlink(mPath.c_str());
    }

private:
    std::string mPath;
    int mListener = -1;
    std::thread mThread;
};

// Until the player's first answer it has taken nothing, so its close means
// "try again"; after it the sender goes on as it did.
TEST(InstanceChannel, APlayerThatClosesBeforeItsFirstAnswerIsAskedAgainAfterItAsBefore)
{
    TemporaryFolder folder;
    const std::string path = (folder.Path() / "instance.socket").string();
    using Sent = InstanceChannel::Sent;
    // The first and the last row both end in a reset. The "WAIT" sent before it is what turns the
    // outcome from Refused into Failed with the error of recv.
    const struct {
        const char* what;
        bool readRequest;
        const char* answer;
        Sent sent;
        const char* error;
    } cases[] = {
        {"closed with the request unread (a reset)", false, "", Sent::Refused, "without taking the request"},
        {"closed once it read the request", true, "", Sent::Refused, "without taking the request"},
        {"closed after \"WAIT\"", true, "WAIT\n", Sent::Refused, "without taking the request"},
        {"reset after \"WAIT\"", false, "WAIT\n", Sent::Failed, "recv: Connection reset by peer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClosingPlayer player(path, c.readRequest, c.answer);
        std::string error;
        EXPECT_EQ(c.sent, InstanceChannel::Send(path, {"/a.mp3"}, error)) << error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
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
    channel.Open();
    ::chmod(path.c_str(), 0666);
    ForkedChild client(::fork());
    ASSERT_GE(client.Pid(), 0);
    if (client.Pid() == 0) {
        // The exit codes keep a broken set-up apart from the result: 9 for setuid, 8 for the
        // connection, 0 for an answer received and 1, the expected one, for none. _exit also skips
        // the test program's own clean-up in the child.
        if (::setuid(kNobody) != 0)
            ::_exit(9);
        RawClient raw;
        if (!raw.Connect(path))
            ::_exit(8);
        // Refused, the connection may be closed before this is written.
        raw.Write(InstanceChannel::BuildRequest({"/etc/shadow"}));
        const bool answered = !raw.Read(6).empty();
        // Sent even without an answer, so that a player which carried out the request without
        // saying "READY" would show up in the inbox.
        raw.Write("GO\n");
        ::_exit(answered ? 0 : 1);
    }
    int status = client.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "another user's process was answered: " << status;
    // Stopped before the inbox is checked, and before the other user's server takes over the same
    // path.
    channel.Stop();
    EXPECT_TRUE(inbox.Requests().empty());

    // A socket another user serves gets nothing from this user. Each side
    // keeps only its own ends: the server's wait for "done" ends also when
    // the test has gone.
    Pipe ready;
    Pipe done;
    ASSERT_TRUE(ready.IsOpen() && done.IsOpen());
    ForkedChild server(::fork());
    ASSERT_GE(server.Pid(), 0);
    if (server.Pid() == 0) {
        ready.CloseReading();
        done.CloseWriting();
        if (::setuid(kNobody) != 0)
            ::_exit(9);
        InstanceChannel other;
        std::string reason;
        // A request that gets through ends the child with status 3, so the 0 expected at the end
        // shows that the receiver was not called.
        bool served = other.Serve(path, [](std::vector<std::string>) { ::_exit(3); }, reason);
        other.Open();
        ::chmod(path.c_str(), 0666);
        const char byte = served ? 1 : 0;
        if (::write(ready.Writing(), &byte, 1) != 1)
            ::_exit(8);
        char wait;
        // Blocks until the test has made its attempt, which keeps the server alive for it. If the
        // test goes away, read returns 0 and the child ends with 8.
        if (::read(done.Reading(), &wait, 1) != 1)
            ::_exit(8);
        other.Stop();
        ::_exit(0);
    }
    ready.CloseWriting();
    done.CloseReading();
    char served = 0;
    // Returns 0 instead of 1 if the child ended before reporting, because its writing end is
    // closed with it; the message then gives the child's status.
    ASSERT_EQ(1, ::read(ready.Reading(), &served, 1)) << "the other user's server ended: " << server.Wait();
    ASSERT_EQ(1, served);
    EXPECT_EQ(InstanceChannel::Sent::Failed, InstanceChannel::Send(path, {"/music/a.mp3"}, error));
    EXPECT_NE(std::string::npos, error.find("another user")) << error;
    EXPECT_EQ(1, ::write(done.Writing(), "x", 1));
    status = server.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's server received the request";
}

TEST(InstanceChannel, RequestsAreParsedStrictly)
{
    using Parsed = InstanceChannel::Parsed;
    std::vector<std::string> arguments;
    // The greeting, the count and each argument end in a zero byte, so an empty argument and one
    // with a space need no quoting.
    const std::string request = InstanceChannel::BuildRequest({"a", "", "b c"});
    EXPECT_EQ(Parsed::Complete, InstanceChannel::ParseRequest(request, arguments));
    EXPECT_EQ((std::vector<std::string>{"a", "", "b c"}), arguments);
    // Split into two literals because a digit right after "\0" would be read as part of the
    // escape. The length 16 is 14 bytes of greeting and 2 of count.
    EXPECT_EQ(Parsed::Complete, InstanceChannel::ParseRequest(std::string("SONVIA-OPEN 2\0" "0\0", 16), arguments));
    // The vector still held three arguments from the parse above; a complete request without any
    // must leave it empty.
    EXPECT_TRUE(arguments.empty());
    // Every part of a request is still a request under way.
    for (size_t length = 0; length < request.size(); ++length)
        EXPECT_EQ(Parsed::Incomplete, InstanceChannel::ParseRequest(request.substr(0, length), arguments)) << length;
    // These must be Bad, not Incomplete, which would leave a reader waiting for more bytes. The
    // eight digits, for example, have no closing zero and are rejected all the same. Lengths are
    // given because the bytes contain zeros, at which a plain literal would end.
    const struct {
        std::string bytes;
        const char* why;
    } bad[] = {
        {std::string("SONVIA-OPEN 1\0a\0", 16), "an older version"},
        {std::string("\0", 1), "no greeting"},
        {std::string("a\0SONVIA-OPEN 2\0", 16), "something before the greeting"},
        {std::string("SONVIA-OPEN 2\0\0", 15), "no count"},
        {std::string("SONVIA-OPEN 2\0x1\0a\0", 19), "a count that is not a number"},
        {std::string("SONVIA-OPEN 2\0" "12345678", 22), "a count no request reaches"},
        {request + "GO\n", "more than the request"},
        {std::string("SONVIA-OPEN 2\0" "1\0a\0b\0", 20), "more arguments than counted"},
    };
    for (const auto& c : bad)
        EXPECT_EQ(Parsed::Bad, InstanceChannel::ParseRequest(c.bytes, arguments)) << c.why;
}

}  // namespace
