// The link with the scene movie over real loopback sockets, with a test peer
// playing the movie and a thread of the test's own playing the GUI thread.
#include "CoreTestSupport.h"
#include "ForkedChild.h"
#include "InvokeDocument.h"
#include "LinkTestSupport.h"
#include "MovieCommand.h"
#include "MovieLink.h"
#include "MoviePeer.h"
#include "NoFreeDescriptors.h"
#include "helpers/Utf8Text.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>

namespace Sonvia::Testing {
namespace {

using UI::Controls::InvokeDocument;
using UI::Controls::MovieLink;

// Checks both directions of the link. What a peer sends goes on the link thread to the recording
// group first, and what the group doesn't take is raised as MovieMessage on the GUI thread, where
// the recorder notes it. What the test sends reaches the peer in order, or queues until one is
// connected. Since several threads take part, the tests wait for a count of arrivals or a change
// of connection before they compare. Errors are checked by counting the log lines that contain a
// given text.
size_t CountLines(const std::vector<std::wstring>& lines, const std::wstring& part)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) {
        return line.find(part) != std::wstring::npos;
    }));
}

// The link is declared last, so it is destroyed first, while the group, the recorder and the GUI
// thread it uses still exist.
class MovieLinkTest : public ::testing::Test {
protected:
    // Subscribing before any Start means that no message can arrive unrecorded.
    MovieLinkTest() { link.MovieMessage.Subscribe(&recorder); }
    ~MovieLinkTest() override
    {
        // Stopping comes before unsubscribing, so the recorder is not taken away from a running
        // link. Stop is also reached here for a link that was never started or that the test has
        // stopped already, so it must accept both.
        link.Stop();
        link.MovieMessage.Unsubscribe(&recorder);
    }

    bool StartAndConnect(MoviePeer& peer)
    {
        // The order matters: the port is known only after Start, because the link asks for port 0
        // and the system picks one. A peer's connect can succeed before the link has taken the
        // connection, hence the last wait.
        return link.Start() && peer.Connect(link.GetPort()) && link.WaitForConnection(true, Patience);
    }

    DeliveryReset delivery;
    LogCapture log;
    GuiThread gui;
    RecordingGroup group;
    MessageRecorder recorder;
    MovieLink link{0, [this] { return &group; }};
};

TEST_F(MovieLinkTest, ACallReachesTheMovieAsTheExactInvokeTextAndOneNul)
{
    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    // The letters of "ffi" go with the values in order: 0.1 and 0.25 are written with six
    // decimals, 2 as a whole number.
    link.Send(InvokeDocument::Build(L"setSoundPosition", "ffi", {0.1, 0.25, 2}));
    link.Send(L"caf\u00e9");
    // The missing space before returntype is part of the expected text.
    EXPECT_EQ("<invoke name=\"setSoundPosition\"returntype=\"xml\"><arguments><number>0.100000</number>"
              "<number>0.250000</number><number>2</number></arguments></invoke>",
              peer.Next().value_or("(nothing)"));
    // One NUL only: the next message follows at once, as UTF-8.
    EXPECT_EQ("caf\xC3\xA9", peer.Next().value_or("(nothing)"));
}

// "one" and "two" are sent before the link listens and "three" before a movie is there, so all
// three must come out of the queue ahead of "four".
TEST_F(MovieLinkTest, CallsWaitForTheMovieInOrderAndQueueAgainForTheNextOne)
{
    link.Send(L"one");
    link.Send(L"two");
    ASSERT_TRUE(link.Start());
    link.Send(L"three");
    MoviePeer peer;
    ASSERT_TRUE(peer.Connect(link.GetPort()));
    ASSERT_TRUE(link.WaitForConnection(true, Patience));
    // The count must be zero as soon as the wait returns, so the link has to empty its queue
    // before it reports the connection.
    EXPECT_EQ(0u, link.GetQueuedCount());
    link.Send(L"four");
    for (const char* expected : {"one", "two", "three", "four"})
        EXPECT_EQ(expected, peer.Next().value_or("(nothing)"));

    // The movie reloads: calls in between wait for its new connection.
    peer.Close();
    // Without this wait "five" could still be written to the old connection and the count below
    // would be 0.
    ASSERT_TRUE(link.WaitForConnection(false, Patience));
    link.Send(L"five");
    EXPECT_EQ(1u, link.GetQueuedCount());
    MoviePeer reloaded;
    ASSERT_TRUE(reloaded.Connect(link.GetPort()));
    ASSERT_TRUE(link.WaitForConnection(true, Patience));
    link.Send(L"six");
    EXPECT_EQ("five", reloaded.Next().value_or("(nothing)"));
    EXPECT_EQ("six", reloaded.Next().value_or("(nothing)"));
}

TEST_F(MovieLinkTest, MessagesGoToTheEngineGroupOnTheLinkThreadOrToTheGuiThread)
{
    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    // Null and empty differ here: L"" expects a MovieMessage with empty arguments, null expects
    // none.
    struct Case {
        const char* message;
        const wchar_t* group;      // what the "ae" group is given; null: not asked
        const wchar_t* arguments;  // MovieMessage's arguments; null: not raised
    };
    // The name ends at the first comma. The group gets the rest split at commas, keeping empty
    // pieces except a trailing one, while MovieMessage gets it uncut: "Tail,a,b," gives the group
    // [a|b] and the event "a,b,". "PlayAudio" raises no event because the group takes it. "Return"
    // reaches neither, and the match is case-sensitive, as "return,x" reaches both.
    const Case cases[] = {
        {"Return,<undefined/>", nullptr, nullptr},
        {"Return", nullptr, nullptr},
        {"PlayAudio", L"PlayAudio[]", nullptr},
        {"PlayAudio,1,,2", L"PlayAudio[1||2]", nullptr},
        {"return,x", L"return[x]", L"x"},
        {"Foo,a,,b", L"Foo[a||b]", L"a,,b"},
        {"NoComma", L"NoComma[]", L""},
        {"Tail,a,b,", L"Tail[a|b]", L"a,b,"},
        {"Lead,,a", L"Lead[|a]", L",a"},
        {"Empty,", L"Empty[]", L""},
        {",x", L"[x]", L"x"},
        {"Text,caf\xC3\xA9", L"Text[caf\u00e9]", L"caf\u00e9"},
    };
    std::vector<std::wstring> expectedGroup;
    std::vector<std::wstring> expectedMessages;
    for (const Case& c : cases) {
        ASSERT_TRUE(peer.Send(c.message));
        if (c.group != nullptr)
            expectedGroup.push_back(c.group);
        // The expected name comes from MovieCommand::Parse, so the table itself spells out names
        // only in the group column.
        if (c.arguments != nullptr)
            expectedMessages.push_back(UI::Controls::MovieCommand::Parse(Helpers::FromUtf8(c.message)).name + L"(" +
                                       c.arguments + L")");
    }
    // Messages are handled one after the other: the last one seen means all were.
    ASSERT_TRUE(peer.Send("End"));
    expectedGroup.push_back(L"End[]");
    expectedMessages.push_back(L"End()");
    // Eight rows raise a message and "End" makes nine. The group's answer decides whether a
    // message is raised, so by then the group has seen everything too.
    ASSERT_TRUE(recorder.messages.WaitFor(expectedMessages.size()));

    std::vector<std::wstring> groupSaw;
    for (const Received& call : group.calls.Items()) {
        groupSaw.push_back(call.name + call.arguments);
        // Being neither the GUI thread nor the test's own leaves the link's thread.
        EXPECT_NE(gui.Id(), call.thread) << "the engine's commands run on the link thread";
        EXPECT_NE(std::this_thread::get_id(), call.thread);
    }
    EXPECT_EQ(expectedGroup, groupSaw);
    std::vector<std::wstring> raised;
    for (const Received& message : recorder.messages.Items()) {
        raised.push_back(message.name + L"(" + message.arguments + L")");
        EXPECT_EQ(gui.Id(), message.thread) << "other messages arrive on the GUI thread";
    }
    EXPECT_EQ(expectedMessages, raised);
}

TEST_F(MovieLinkTest, EveryMessageIsDispatchedInOrderHoweverTheWritesCutThem)
{
    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    // The length is given because a string built from the literal alone would stop at the first
    // NUL. The 8 bytes are two whole messages, each of three characters and its NUL.
    ASSERT_TRUE(peer.SendRaw(std::string("A,1\0B,2\0", 8)));
    const std::string split("Split,xyz\0", 10);
    ASSERT_TRUE(peer.SendInPieces(split, {1, 5, 9}));
    // Cut inside the two bytes of one character.
    const std::string accented("C,caf\xC3\xA9\0D,4\0", 12);
    ASSERT_TRUE(peer.SendInPieces(accented, {7, 9}));
    ASSERT_TRUE(peer.Send("Last"));
    ASSERT_TRUE(recorder.messages.WaitFor(6));
    std::vector<std::wstring> seen;
    for (const Received& message : recorder.messages.Items())
        seen.push_back(message.name + L"=" + message.arguments);
    EXPECT_EQ((std::vector<std::wstring>{L"A=1", L"B=2", L"Split=xyz", L"C=caf\u00e9", L"D=4", L"Last="}), seen);
}

TEST_F(MovieLinkTest, AMessageOverOneMebibyteClosesItsConnectionAndTheNextMovieIsServed)
{
    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    // "Largest," is 8 characters, so the whole message is exactly LargestMessage long and must
    // still be accepted.
    ASSERT_TRUE(peer.Send("Largest," + std::string(MovieLink::LargestMessage - 8, 'x')));
    ASSERT_TRUE(recorder.messages.WaitFor(1));
    EXPECT_EQ(MovieLink::LargestMessage - 8, recorder.messages.Items()[0].arguments.size());

    // No NUL is among these bytes, so the link must act on the length alone, without waiting for
    // the message to end. The result is not checked, since the link may close while the peer is
    // still writing.
    peer.SendRaw(std::string(MovieLink::LargestMessage + 1, 'y'));
    EXPECT_TRUE(peer.WaitForClose());
    // Read straight after the close is seen, so the link must log before it closes the connection.
    EXPECT_EQ(1u, CountLines(log.Errors(), L"larger than 1 MiB"));

    MoviePeer next;
    ASSERT_TRUE(next.Connect(link.GetPort()));
    ASSERT_TRUE(next.Send("After,1"));
    ASSERT_TRUE(recorder.messages.WaitFor(2));
    EXPECT_EQ(L"After", recorder.messages.Items()[1].name);
}

// Writing to a socket whose other end is gone can raise SIGPIPE, which by default ends the
// process. Getting through the loop at all is part of the test.
TEST_F(MovieLinkTest, AMovieKilledMidStreamNeverEndsTheProgramAndCallsQueueAgain)
{
    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    peer.Kill();
    const std::wstring filler(4000, L'z');
    int sent = 0;
    // The link may notice the loss only after some writes, so sending goes on until it does. The
    // cap keeps a link that never notices from looping forever; the wait below then fails.
    while (link.IsConnected() && sent < 100000)
        link.Send(L"call " + std::to_wstring(sent++) + L" " + filler);
    ASSERT_TRUE(link.WaitForConnection(false, Patience));
    link.Send(L"queued");
    const size_t queued = link.GetQueuedCount();
    // The exact number is open, because calls from the loop may have been queued as well. Only
    // "queued" is certain to be there, as the newest.
    ASSERT_GE(queued, 1u);

    MoviePeer next;
    ASSERT_TRUE(next.Connect(link.GetPort()));
    std::string last;
    for (size_t i = 0; i < queued; ++i)
        last = next.Next().value_or("(nothing)");
    EXPECT_EQ("queued", last);
}

TEST_F(MovieLinkTest, TheQueueKeepsTheNewestCallsAndSaysOnceThatItDropsOlderOnes)
{
    const size_t extra = 5;
    // With five calls too many, m0 to m4 are dropped: the first one delivered is m5 and the last
    // is m(QueueLimit + 4).
    for (size_t i = 0; i < MovieLink::QueueLimit + extra; ++i)
        link.Send(L"m" + std::to_wstring(i));
    EXPECT_EQ(MovieLink::QueueLimit, link.GetQueuedCount());
    EXPECT_EQ(1u, CountLines(log.Errors(), L"oldest queued calls are dropped"));

    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    EXPECT_EQ("m" + std::to_string(extra), peer.Next().value_or("(nothing)"));
    std::string last;
    for (size_t i = 1; i < MovieLink::QueueLimit; ++i)
        last = peer.Next().value_or("(nothing)");
    EXPECT_EQ("m" + std::to_string(MovieLink::QueueLimit + extra - 1), last);

    // A new run of drops says so again.
    peer.Close();
    ASSERT_TRUE(link.WaitForConnection(false, Patience));
    // One call more than the queue holds, so exactly one is dropped. The log keeps the earlier
    // report, which is why the count goes to 2.
    for (size_t i = 0; i <= MovieLink::QueueLimit; ++i)
        link.Send(L"again");
    EXPECT_EQ(2u, CountLines(log.Errors(), L"oldest queued calls are dropped"));
}

TEST_F(MovieLinkTest, EveryMovieThatConnectsIsGreetedWithTheStateBeforeTheQueuedCalls)
{
    // The state the greeting gives, changed only under the link's lock.
    std::vector<std::string> state;
    link.SetGreeting([&] { return state; });
    link.Send(L"request");
    // Far more state calls than the queue holds: none of them is queued.
    for (size_t i = 0; i <= MovieLink::QueueLimit; ++i) {
        const std::string position = "position " + std::to_string(i);
        // Each call replaces the whole state, so the greeting holds "sounds" and only the newest
        // position.
        link.SendState(position, [&] { state.assign({"sounds", position}); });
    }
    // Only "request" is queued. Had the state calls been queued as well, they would have pushed it
    // out.
    EXPECT_EQ(1u, link.GetQueuedCount());
    EXPECT_EQ(0u, CountLines(log.Errors(), L"dropped"));

    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    const std::string last = "position " + std::to_string(MovieLink::QueueLimit);
    for (const std::string& expected : {std::string("sounds"), last, std::string("request")})
        EXPECT_EQ(expected, peer.Next().value_or("(nothing)"));
    // With a movie connected, the text goes out at once and the state is also updated, so that the
    // next movie's greeting includes it.
    link.SendState("live", [&] { state.push_back("live"); });
    EXPECT_EQ("live", peer.Next().value_or("(nothing)"));

    // A reloaded movie gets the state again, with what changed meanwhile.
    peer.Close();
    ASSERT_TRUE(link.WaitForConnection(false, Patience));
    link.SendState("while away", [&] { state.push_back("while away"); });
    // Nothing is queued for a state call made while no movie is there; otherwise the new movie
    // would get "while away" twice, from the greeting and from the queue.
    EXPECT_EQ(0u, link.GetQueuedCount());
    MoviePeer reloaded;
    ASSERT_TRUE(reloaded.Connect(link.GetPort()));
    for (const char* expected : {"sounds", last.c_str(), "live", "while away"})
        EXPECT_EQ(expected, reloaded.Next().value_or("(nothing)"));
}

TEST_F(MovieLinkTest, APortAnotherProgramHoldsGivesWayToAFreeOneThatTheMovieReaches)
{
    ASSERT_TRUE(link.Start());
    const int taken = link.GetPort();
    // The fixture's own link holds the port, so the clash is certain.
    MovieLink second(taken, [this] { return &group; });
    second.Send(L"waited");
    ASSERT_TRUE(second.Start());
    const int moved = second.GetPort();
    EXPECT_GT(moved, 0);
    EXPECT_NE(taken, moved);
    // Start succeeds, yet the move is logged as an error that names both ports.
    EXPECT_EQ(1u, CountLines(log.Errors(), L"listens on 127.0.0.1:" + std::to_wstring(moved) + L": port " +
                                               std::to_wstring(taken) + L" is in use by another program"));

    MoviePeer peer;
    ASSERT_TRUE(peer.Connect(moved));
    ASSERT_TRUE(second.WaitForConnection(true, Patience));
    EXPECT_EQ("waited", peer.Next().value_or("(nothing)"));
    second.Stop();
}

TEST_F(MovieLinkTest, WithNoPortAtAllStartFailsItIsReportedOnceAndCallsKeepQueueing)
{
    MovieLink none(0, [this] { return &group; });
    {
        // Creating a socket fails while this object lives. The block ends before the log and the
        // queue are checked.
        NoFreeDescriptors exhausted;
        EXPECT_FALSE(none.Start());
        // The second attempt fails like the first but must not add a second log line.
        EXPECT_FALSE(none.Start());
    }
    EXPECT_EQ(0, none.GetPort());
    EXPECT_EQ(1u, CountLines(log.Errors(), L"cannot listen on 127.0.0.1:0 (no socket"));
    none.Send(L"waits");
    EXPECT_EQ(1u, none.GetQueuedCount());
}

TEST_F(MovieLinkTest, AFailingMessageIsLoggedAndTheLinkGoesOn)
{
    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    // The recording group throws for "Boom". The failed command must not be raised as MovieMessage
    // either, so "After" is the first one recorded.
    ASSERT_TRUE(peer.Send("Boom,1"));
    ASSERT_TRUE(peer.Send("After,2"));
    ASSERT_TRUE(recorder.messages.WaitFor(1));
    EXPECT_EQ(L"After", recorder.messages.Items()[0].name);
    EXPECT_EQ(1u, CountLines(log.Errors(), L"\"Boom\" failed: the engine refused"));
}

TEST_F(MovieLinkTest, AfterCloseTheCurrentMovieIsStillServedAndNoNewOne)
{
    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    link.Close();
    ASSERT_TRUE(peer.Send("PlayAudio"));
    // The group takes "PlayAudio", so its arrival shows there and not at the recorder.
    ASSERT_TRUE(group.calls.WaitFor(1));
    link.Send(L"still");
    EXPECT_EQ("still", peer.Next().value_or("(nothing)"));

    MoviePeer waiting;
    // This succeeds although the link takes no new movie: the system completes connections to a
    // listening socket by itself. The peer sees a close only when that socket goes.
    ASSERT_TRUE(waiting.Connect(link.GetPort()));
    peer.Close();
    EXPECT_TRUE(waiting.WaitForClose()) << "the link thread ended with the current connection";
}

TEST_F(MovieLinkTest, StopReturnsWhileTheLinkWaitsForTheGuiThread)
{
    // A GUI thread that is busy elsewhere: nothing runs its calls.
    Helpers::QueuedEventMarshaller busy;
    // Replaces the marshaller that the fixture's GUI thread installed, so that thread never gets
    // the call.
    EventDelivery::SetMarshaller(&busy);
    MoviePeer peer;
    ASSERT_TRUE(StartAndConnect(peer));
    ASSERT_TRUE(peer.Send("Waits,1"));
    ASSERT_TRUE(busy.WaitForCall());
    // The main window is closing: the marshalled call gives up.
    EventDelivery::SetExiting(true);
    // The link thread may be waiting for its marshalled call while Stop waits for the link thread.
    // The callback lets Stop run what is pending in the meantime.
    link.Stop([&] { busy.RunPending(); });
    // The marshaller is a local of this test and must not stay installed after it is destroyed.
    EventDelivery::SetMarshaller(nullptr);
    EXPECT_TRUE(recorder.messages.Items().empty());
    EXPECT_TRUE(peer.WaitForClose());
}

TEST_F(MovieLinkTest, DestructionWithAnIdleMovieConnectedReturns)
{
    MoviePeer peer;
    {
        // Nobody calls Stop here, and the peer outlives the block without sending or closing, so
        // the destructor itself has to end the wait on the idle connection.
        MovieLink idle(0, [this] { return &group; });
        ASSERT_TRUE(idle.Start());
        ASSERT_TRUE(peer.Connect(idle.GetPort()));
        ASSERT_TRUE(idle.WaitForConnection(true, Patience));
    }
    EXPECT_TRUE(peer.WaitForClose());
}

TEST_F(MovieLinkTest, AProcessOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    ASSERT_TRUE(link.Start());
    // Read before the fork, so the child needs no call into the link.
    const uint16_t port = static_cast<uint16_t>(link.GetPort());
    ForkedChild child(fork());
    ASSERT_GE(child.Pid(), 0);
    // The child reports through its exit code: 3 when it could not change its ids, 4 when it could
    // not connect, 5 when it received a byte, 6 when the wait timed out and 0 when the link closed
    // the connection. It leaves by _exit, which skips the exit handlers and static destructors
    // copied from the parent.
    if (child.Pid() == 0) {
        // Only system calls from here on: this is a copy of a threaded process.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(4);
        // A link that kept the connection would keep this wait going: the
        // time only bounds a failing test.
        const timeval patience{30, 0};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        static const char message[] = "Intruder,1";
        // The size includes the literal's NUL, so this is a complete message. MSG_NOSIGNAL matters
        // because the link may have closed already, and SIGPIPE would end the child without an
        // exit code.
        send(s, message, sizeof message, MSG_NOSIGNAL);
        char byte;
        const ssize_t got = recv(s, &byte, 1, 0);
        // A reset counts as a close too; only the timeout's EAGAIN or EWOULDBLOCK means that the
        // connection was kept.
        _exit(got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ? 0 : got > 0 ? 5 : 6);
    }
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the link closed the other user's connection";
    EXPECT_EQ(1u, CountLines(log.Errors(), L"another user"));

    MoviePeer peer;
    ASSERT_TRUE(peer.Connect(link.GetPort()));
    ASSERT_TRUE(peer.Send("Friend,1"));
    ASSERT_TRUE(recorder.messages.WaitFor(1));
    // Comparing the whole list also shows that "Intruder" was never raised.
    EXPECT_EQ((std::vector<std::wstring>{L"Friend"}), recorder.messages.Names());
}

}  // namespace
}  // namespace Sonvia::Testing
