/*
 * Times a MovieLink in both directions and a bare loopback socket beside it, then reports messages
 * per second for both. CallsOut sends invoke documents through the link to a peer that drains
 * them; MessagesIn sends from the peer and waits until a Tally has counted every message at the
 * receiving end. Both then pass their messages through a SocketPair with WriteAll and ReadMessages
 * for the raw time. RunSceneLinkBench repeats the runs and AddRow turns the medians into a report
 * row. A count that is not reached throws, so a short run gives no row.
 */
#include "SceneLinkBench.h"

#include "InvokeDocument.h"
#include "MovieLink.h"
#include "MoviePeer.h"
#include "Statistics.h"

#include "api/ICommandGroup.h"
#include "api/IEventHandler.h"
#include "events/EventDelivery.h"
#include "events/QueuedEventMarshaller.h"
#include "helpers/Utf8Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Sonvia::UI::Controls::InvokeDocument;
using Sonvia::UI::Controls::MovieLink;

double Seconds(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// Counts what reaches it and lets a waiter know when the count is reached.
class Tally {
public:
    void Add()
    {
        std::lock_guard<std::mutex> guard(mLock);
        // At or past the target each further Add notifies again, which is harmless because Wait
        // tests the count itself. With the initial target of 0 that means every Add.
        if (++mCount >= mTarget)
            mReached.notify_all();
    }
    // Starts a new count from zero, so it has to come before the first message to be counted: an
    // Add that came earlier is forgotten, and Wait would then miss it.
    void Expect(long target)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mCount = 0;
        mTarget = target;
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(mLock);
        // The predicate is tested before sleeping, so a target reached before Wait is called
        // returns true at once. False means 120 seconds passed without reaching it.
        return mReached.wait_for(lock, std::chrono::seconds(120), [this] { return mCount >= mTarget; });
    }

private:
    std::mutex mLock;
    std::condition_variable mReached;
    long mCount = 0;
    long mTarget = 0;
};

// The engine's group as far as the link sees it: takes every command.
class TakingGroup : public Sonvia::Services::ICommandGroup {
public:
    explicit TakingGroup(Tally& tally) : mTally(tally) {}
    bool ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&) override
    {
        mTally.Add();
        // The message is counted whether or not it is taken. MessagesIn sets `take` to false for
        // the GUI case, so that the same message also goes on to the MovieMessage handler.
        return take;
    }
    bool ExecuteCommand(const std::wstring&, std::map<std::wstring, std::wstring>&) override { return false; }
    bool take = true;
    SONVIA_RESERVED_SLOTS

private:
    Tally& mTally;
};

class CountingHandler : public Sonvia::API::IEventHandler {
public:
    explicit CountingHandler(Tally& tally) : mTally(tally) {}
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs*) override
    {
        mTally.Add();
        return 0;
    }
    SONVIA_RESERVED_SLOTS

private:
    Tally& mTally;
};

// A connected pair of loopback TCP sockets.
struct SocketPair {
    SocketPair()
    {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so bind picks a free one. getsockname then
        // writes the chosen port back into `address`, which the connect below needs.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback socket");
        writer = socket(AF_INET, SOCK_STREAM, 0);
        // One thread can do both ends: the kernel completes the connection into the listen
        // backlog, so connect returns before accept is called.
        if (connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("no loopback connection");
        reader = accept(listener, nullptr, nullptr);
        close(listener);
    }
    ~SocketPair()
    {
        close(writer);
        close(reader);
    }
    int writer = -1;
    int reader = -1;
};

void WriteAll(int socket, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from `done`. MSG_NOSIGNAL
        // turns a closed peer into an error return instead of a SIGPIPE that would end the
        // benchmark.
        const ssize_t sent = send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            throw std::runtime_error("a loopback write failed");
        done += static_cast<size_t>(sent);
    }
}

// Reads until `count` NULs have come; false when the connection ends first.
bool ReadMessages(int socket, long count)
{
    std::vector<char> buffer(65536);
    long seen = 0;
    while (seen < count) {
        const ssize_t received = recv(socket, buffer.data(), buffer.size(), 0);
        if (received <= 0)
            return false;
        // Message borders do not follow recv borders: one read can hold many messages or a piece
        // of one. Counting terminators needs no reassembly.
        for (ssize_t i = 0; i < received; ++i)
            seen += buffer[i] == '\0' ? 1 : 0;
    }
    return true;
}

// What FlashControl::CallFunction builds for setSoundPosition.
std::string Call(long i)
{
    // The values vary with i but repeat: i = 257 gives 0.57, 0.5 and 2. The casts matter, since i
    // % 100 / 100 in integers would be 0. The format string has one letter for each argument, in
    // the same order.
    const Sonvia::UI::Controls::InvokeArgument arguments[] = {static_cast<double>(i % 100) / 100.0, 0.5,
                                                              static_cast<int>(i % 8) + 1};
    return InvokeDocument::BuildUtf8(L"setSoundPosition", "ffi", arguments, 3);
}

// Calls out: link and raw, seconds for `count` calls each.
void CallsOut(long count, double& linkSeconds, double& rawSeconds)
{
    Tally unused;
    // Declared before the link, whose callback hands out a pointer to it, so it is still there
    // while the link is destroyed.
    TakingGroup group(unused);
    MovieLink link(0, [&group] { return &group; });
    if (!link.Start())
        throw std::runtime_error("the link does not listen");
    Sonvia::Testing::MoviePeer peer;
    // Both ends must see the connection before the clock starts; otherwise the time would include
    // the connecting.
    if (!peer.Connect(link.GetPort()) || !link.WaitForConnection(true, std::chrono::seconds(20)))
        throw std::runtime_error("the peer does not connect");
    // The peer counts the messages as fast as they come; the floor reads the same way.
    std::atomic<bool> drained{false};
    Clock::time_point start = Clock::now();
    // The reader runs beside the sender, so the time covers sending and draining together and ends
    // only when the last call has arrived.
    std::thread reader([&] { drained = peer.Drain(count, std::chrono::seconds(120)); });
    for (long i = 0; i < count; ++i)
        link.SendUtf8(Call(i));
    reader.join();
    linkSeconds = Seconds(start, Clock::now());
    link.Stop();
    if (!drained)
        throw std::runtime_error("the peer lost calls");

    // The floor: the same bytes, one write each, read the same way.
    std::vector<std::string> messages;
    messages.reserve(static_cast<size_t>(count));
    // These are built before the clock starts, while the link's loop above builds each call inside
    // its timed part. The link's time therefore includes the building, the raw time does not. The
    // added NUL is what ReadMessages counts.
    for (long i = 0; i < count; ++i)
        messages.push_back(Call(i) + std::string(1, '\0'));
    SocketPair pair;
    std::atomic<bool> read{false};
    start = Clock::now();
    std::thread floorReader([&] { read = ReadMessages(pair.reader, count); });
    for (const std::string& message : messages)
        WriteAll(pair.writer, message);
    floorReader.join();
    if (!read)
        throw std::runtime_error("the raw reader lost messages");
    rawSeconds = Seconds(start, Clock::now());
}

// As the movie sends them: one write per message.
std::vector<std::string> MovieMessages(long count)
{
    std::vector<std::string> messages;
    for (long i = 0; i < count; ++i)
        messages.push_back("SourcePosition," + std::to_string(i % 100) + ".5,0.25," + std::to_string(i % 8 + 1) + '\0');
    return messages;
}

// Messages in: through the link to the group (or to the GUI thread), and raw.
void MessagesIn(long count, bool toGui, double& linkSeconds, double& rawSeconds)
{
    const std::vector<std::string> messages = MovieMessages(count);
    Tally tally;
    TakingGroup group(tally);
    // Has to be set before the link starts, as the link reads it through ExecuteCommand while
    // messages come in.
    group.take = !toGui;
    CountingHandler handler(tally);
    Sonvia::Helpers::QueuedEventMarshaller marshaller;
    std::thread gui;
    if (toGui) {
        std::promise<void> bound;
        gui = std::thread([&] {
            marshaller.BindToCurrentThread();
            bound.set_value();
            marshaller.RunUntilShutdown();
        });
        // Waits until the GUI thread has bound itself, so the marshaller is not put in use before
        // it has a thread to deliver on.
        bound.get_future().wait();
        Sonvia::EventDelivery::SetMarshaller(&marshaller);
    }
    {
        // The inner block ends the link's life before the marshaller is taken out of EventDelivery
        // and shut down.
        MovieLink link(0, [&group] { return &group; });
        link.MovieMessage.Subscribe(&handler);
        if (!link.Start())
            throw std::runtime_error("the link does not listen");
        Sonvia::Testing::MoviePeer peer;
        if (!peer.Connect(link.GetPort()) || !link.WaitForConnection(true, std::chrono::seconds(20)))
            throw std::runtime_error("the peer does not connect");
        // The group and the handler both count when the messages go to the GUI thread.
        tally.Expect(toGui ? 2 * count : count);
        const Clock::time_point start = Clock::now();
        for (const std::string& message : messages) {
            if (!peer.SendRaw(message))
                throw std::runtime_error("the peer could not send");
        }
        // Sending is not the end of the work: the clock stops when the last message has been
        // counted by its receiver.
        if (!tally.Wait())
            throw std::runtime_error("the link lost messages");
        linkSeconds = Seconds(start, Clock::now());
        link.Stop([&] { marshaller.RunPending(); });
    }
    if (toGui) {
        Sonvia::EventDelivery::SetMarshaller(nullptr);
        // Shutdown lets RunUntilShutdown return, so it must come before the join, which would
        // otherwise wait forever.
        marshaller.Shutdown();
        gui.join();
    }

    SocketPair pair;
    std::atomic<bool> read{false};
    const Clock::time_point start = Clock::now();
    std::thread floorReader([&] { read = ReadMessages(pair.reader, count); });
    for (const std::string& message : messages)
        WriteAll(pair.writer, message);
    floorReader.join();
    if (!read)
        throw std::runtime_error("the raw reader lost messages");
    rawSeconds = Seconds(start, Clock::now());
}

void AddRow(const BenchContext& context, const std::string& measure, long count, const std::vector<double>& link,
            const std::vector<double>& raw)
{
    // The last column is the ratio of the two medians, not the median of each run's ratio. For
    // 200000 messages with medians of 2 s and 0.5 s the row shows 100000, 400000 and 4.00; above 1
    // the link is the slower.
    const double linkSeconds = Median(link);
    const double rawSeconds = Median(raw);
    ReportRow row;
    row.Text("measure", measure)
        .Integer("messages", count)
        .Number("link per s", static_cast<double>(count) / linkSeconds, 0)
        .Number("raw per s", static_cast<double>(count) / rawSeconds, 0)
        .Number("link / raw time", linkSeconds / rawSeconds, 2);
    context.report.Add("link", row);
}

}  // namespace

void RunSceneLinkBench(const BenchContext& context)
{
    const long count = context.options.shortRun ? 20000 : 200000;
    const int runs = context.options.Runs(5, 1);
    std::vector<double> link;
    std::vector<double> raw;
    for (int run = 0; run < runs; ++run) {
        double l = 0.0;
        double r = 0.0;
        CallsOut(count, l, r);
        link.push_back(l);
        raw.push_back(r);
    }
    AddRow(context, "calls to the movie", count, link, raw);
    for (const bool toGui : {false, true}) {
        // The vectors are shared by all three measures, so the earlier runs must go before the
        // next medians are taken.
        link.clear();
        raw.clear();
        for (int run = 0; run < runs; ++run) {
            double l = 0.0;
            double r = 0.0;
            MessagesIn(count, toGui, l, r);
            link.push_back(l);
            raw.push_back(r);
        }
        AddRow(context, toGui ? "movie messages to the GUI thread" : "movie messages to the engine group", count,
               link, raw);
    }
}
