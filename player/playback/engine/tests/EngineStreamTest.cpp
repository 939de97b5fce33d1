// Internet streams served on 127.0.0.1: their status texts, the completion
// with tags, failures, answers for older requests, protected streams and the
// stream's running titles.
#include "EngineTestSupport.h"

#include "helpers/Utf8Text.h"
#include "metadata/MetaMap.h"

#include "UrlFixtures.h"

#include <algorithm>
#include <atomic>

namespace Sonvia::Testing {
namespace {

using namespace sonvia::bass::test;

constexpr int kAsyncLoadResult = 10;
constexpr int kStatusInfo = 11;
constexpr int kDisplayUpdate = 12;

int CountOf(const std::vector<std::wstring>& calls, const std::wstring& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

class EngineStreamTest : public EngineTest {
protected:
    EngineStreamTest()
    {
        server.route("/song.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg"));
        Delivery held;
        held.holdAt = 0;
        held.release = &release;
        server.route("/held.mp3", serveBytes(taggedMp3().bytes, "audio/mpeg", held));
        server.route("/bare.mp3", serveBytes(liveLoop(), "audio/mpeg"));
        server.route("/live", serveStation(Station{}));
    }

    std::wstring Url(const std::string& path) { return Helpers::FromUtf8(server.url(path)); }

    // For "/held.mp3": its bytes come once it is set. Before the server, whose
    // threads read it.
    std::atomic<bool> release{false};
    LocalHttpServer server;
};

bool Shows(const std::vector<std::wstring>& calls, const std::wstring& text)
{
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::wstring& call) { return call.rfind(L"push:" + text + L"=", 0) == 0; });
}

TEST_F(EngineStreamTest, AStreamOpensWithStatusTextsThenReportsItsTagsAndPlays)
{
    Start();
    std::vector<std::wstring> order;
    EventRecorder meta(engine->UpdateMeta, [&](API::IEventArgs* args) {
        order.push_back(L"meta");
        return KeepMeta(args);
    });
    EventRecorder results(engine->LoadResult, [&](API::IEventArgs* args) {
        order.push_back(L"result");
        return KeepMessage(args);
    });
    EventRecorder updated(engine->SourceUpdated, KeepSource);
    const std::wstring url = Url("/held.mp3");

    engine->LoadFile(url);
    EXPECT_TRUE(engine->IsAsyncLoad());
    // The server answers once the first text is shown: a text is read when
    // its change is handled, and by then a fast stream may have emptied it.
    ASSERT_TRUE(PumpUntil([&] { return Shows(host.StatusCalls(), L"Connecting..."); }));
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 1; }));

    EXPECT_EQ((std::vector<std::wstring>{L"meta", L"result"}), order);
    EXPECT_EQ((std::vector<std::wstring>{L""}), results.Values());
    const std::wstring tags = meta.Values().at(0);
    EXPECT_EQ(0u, tags.find(url + L"|NAME=")) << Helpers::ToUtf8(tags);
    EXPECT_EQ((std::vector<std::wstring>{L"0:" + url}), updated.Values());
    EXPECT_EQ(url, engine->GetSourceName(0));
    EXPECT_EQ(2, engine->GetSourceChannelCount(0));
    EXPECT_EQ(0, host.SkinReloads());
    EXPECT_NEAR(4000, engine->GetTotalTime(), 100);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_FALSE(engine->IsLoading());

    // The status texts of the opening stream: the progress began once and
    // every text pushed was cleared again.
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<std::wstring> calls = host.StatusCalls();
        return !calls.empty() && calls.back() == L"end";
    }));
    const std::vector<std::wstring> calls = host.StatusCalls();
    EXPECT_EQ(L"begin", calls.front());
    EXPECT_EQ(1, CountOf(calls, L"begin"));
    int pushed = 0;
    for (const std::wstring& call : calls) {
        if (call.rfind(L"push:", 0) == 0) {
            const std::wstring index = call.substr(call.rfind(L'=') + 1);
            EXPECT_EQ(1, CountOf(calls, L"clear:" + index)) << Helpers::ToUtf8(call);
            ++pushed;
        }
    }
    EXPECT_GE(pushed, 1);
    EXPECT_EQ(0u, calls.at(1).rfind(L"push:Connecting...=", 0));
    // Changes still queued find the text empty and the progress ended: they
    // neither end it again nor clear anything.
    PumpEngineQueue();
    EXPECT_EQ(calls, host.StatusCalls());
}

TEST_F(EngineStreamTest, AMissingStreamReportsTheEngineTextAndKeepsSourceZero)
{
    Start();
    EventRecorder results(engine->LoadResult, KeepMessage);
    EventRecorder updated(engine->SourceUpdated);
    const std::wstring url = Url("/missing.mp3");
    engine->LoadFile(url);
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 1; }));
    EXPECT_EQ(L"Could not open the remote stream,\n" + url, results.Values().at(0));
    EXPECT_EQ(0, updated.Count());
    EXPECT_EQ(L"", engine->GetSourceName(0));
    // Kept as it was: the playlist manager moves on from the result.
    EXPECT_TRUE(engine->IsLoading());
    EXPECT_TRUE(engine->IsAsyncLoad());
}

struct CallbackLog {
    std::vector<std::wstring> calls;
    static void Record(int result, const std::wstring& message, API::MetaMap* metadata, void* user)
    {
        std::wstring call = std::to_wstring(result) + L"|" + message;
        if (metadata->find(API::NAME) != metadata->end())
            call += L"|NAME";
        static_cast<CallbackLog*>(user)->calls.push_back(call);
    }
};

TEST_F(EngineStreamTest, InCallbackModeTheResultGoesToTheCallbackOnly)
{
    Start();
    EventRecorder results(engine->LoadResult);
    EventRecorder meta(engine->UpdateMeta);
    CallbackLog log;
    const std::wstring missing = Url("/missing.mp3");
    engine->LoadFileWithCallback(missing, &CallbackLog::Record, &log);
    ASSERT_TRUE(PumpUntil([&] { return log.calls.size() == 1; }));
    EXPECT_EQ(L"1|Could not open the remote stream,\n" + missing, log.calls.at(0));

    engine->LoadFileWithCallback(Url("/song.mp3"), &CallbackLog::Record, &log);
    ASSERT_TRUE(PumpUntil([&] { return log.calls.size() == 2; }));
    EXPECT_EQ(L"0||NAME", log.calls.at(1));
    EXPECT_EQ(0, results.Count());
    EXPECT_EQ(0, meta.Count());
    EXPECT_TRUE(engine->IsPlaying());

    // Without a callback a failure becomes a message.
    engine->LoadFileWithCallback(missing, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return host.Messages().size() == 1; }));
    EXPECT_EQ(L"Could not open the remote stream,\n" + missing, host.Messages().at(0));
    EXPECT_EQ(0, results.Count());
}

TEST_F(EngineStreamTest, AnAnswerForAnOlderRequestOnlyClearsTheStatus)
{
    Start();
    EventRecorder results(engine->LoadResult);
    EventRecorder updated(engine->SourceUpdated);
    // The request under way: its answer has come, the stream stays wanted.
    engine->LoadFile(Url("/missing.mp3"));
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 1; }));
    PumpEngineQueue();
    const size_t before = host.StatusCalls().size();

    WriteModuleText(kStatusInfo, 0, L"Connecting...");
    WriteModuleText(kAsyncLoadResult, 0, Url("/older.mp3"));
    PumpEngineQueue();
    const std::vector<std::wstring> calls = host.StatusCalls();
    ASSERT_EQ(before + 4, calls.size());
    EXPECT_EQ(L"begin", calls[before]);
    EXPECT_EQ(0u, calls[before + 1].rfind(L"push:Connecting...=", 0));
    EXPECT_EQ(L"clear:" + calls[before + 1].substr(calls[before + 1].rfind(L'=') + 1), calls[before + 2]);
    EXPECT_EQ(L"end", calls[before + 3]);
    EXPECT_EQ(1, results.Count());
    EXPECT_EQ(0, updated.Count());
    EXPECT_EQ(L"", engine->GetSourceName(0));
    EXPECT_FALSE(engine->IsPlaying());
}

TEST_F(EngineStreamTest, AProtectedEntryFailsAsAProtectedStream)
{
    Start();
    EventRecorder results(engine->LoadResult, KeepMessage);
    const std::wstring location = Helpers::FromUtf8("http://user:secret@127.0.0.1:" + std::to_string(server.port()) +
                                                    "/locked.mp3?key=1");
    struct Case {
        bool isProtected;
        std::wstring current;
        std::wstring expected;
    };
    const std::wstring plain = L"Could not open the remote stream,\n" + Url("/locked.mp3");
    const Case cases[] = {
        {true, location, L"Could not open the remote stream,\nProtected Stream"},
        {false, location, plain},
        {true, Url("/other.mp3"), plain},
    };
    for (const Case& c : cases) {
        host.hasCurrentEntry = true;
        host.currentProtected = c.isProtected;
        host.currentLocation = c.current;
        const int before = results.Count();
        engine->LoadFile(location);
        ASSERT_TRUE(PumpUntil([&] { return results.Count() == before + 1; }));
        EXPECT_EQ(c.expected, results.Values().back());
    }

    // The engine writes a control character of the address as an escape;
    // the address is still found and kept from the text.
    const std::wstring escaped = location.substr(0, location.find(L"?")) + L"\r";
    host.currentLocation = escaped;
    host.currentProtected = true;
    engine->LoadFile(escaped);
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 4; }));
    EXPECT_EQ(L"Could not open the remote stream,\nProtected Stream", results.Values().back());
    host.currentProtected = false;
    engine->LoadFile(escaped);
    ASSERT_TRUE(PumpUntil([&] { return results.Count() == 5; }));
    EXPECT_EQ(plain + L"\\r", results.Values().back());
}

TEST_F(EngineStreamTest, StatusTextsPushClearAndEndTheProgress)
{
    Start();
    // Empty texts with no progress begun change nothing.
    for (const wchar_t* text : {L"", L"Connecting...", L"Buffering: 50 %", L"", L""}) {
        WriteModuleText(kStatusInfo, 0, text);
        PumpEngineQueue();
    }
    EXPECT_EQ((std::vector<std::wstring>{L"begin", L"push:Connecting...=0", L"clear:0", L"push:Buffering: 50 %=1",
                                         L"clear:1", L"end"}),
              host.StatusCalls());
    // A load clears what a stream left showing.
    WriteModuleText(kStatusInfo, 0, L"Connecting...");
    PumpEngineQueue();
    engine->LoadFile(L"");
    EXPECT_EQ(L"clear:2", host.StatusCalls().at(host.StatusCalls().size() - 2));
    EXPECT_EQ(L"end", host.StatusCalls().back());
}

// A stream is named only by a title it sends; the name of its address and
// the length of the bytes fetched say nothing of it.
TEST_F(EngineStreamTest, AStreamTellsATitleOnlyWhenItSendsOne)
{
    Start();
    EventRecorder meta(engine->UpdateMeta, KeepMeta);
    const struct {
        std::string path;
        std::wstring name;  // "" for none
    } cases[] = {
        {"/song.mp3", L"Song"},      // the title tag in its first bytes
        {"/bare.mp3", L""},          // no tag, a length
        {"/live", L"Test Radio"},    // the station's name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const int before = meta.Count();
        engine->LoadFile(Url(c.path));
        ASSERT_TRUE(PumpUntil([&] { return meta.Count() == before + 1; }));
        const std::wstring tags = meta.Values().back();
        EXPECT_EQ(0u, tags.find(Url(c.path) + L"|")) << Helpers::ToUtf8(tags);
        EXPECT_EQ(c.name.empty() ? std::wstring::npos : tags.find(L"|NAME=" + c.name + L"|"),
                  tags.find(L"|NAME=")) << Helpers::ToUtf8(tags);
        EXPECT_EQ(std::wstring::npos, tags.find(L"|TIME=")) << Helpers::ToUtf8(tags);
        EXPECT_NE(std::wstring::npos, tags.find(L"|CHANNELS=2")) << Helpers::ToUtf8(tags);
        engine->Stop();
    }
}

TEST_F(EngineStreamTest, RunningTitlesSetArtistNameAndAlbumFromTheListGiven)
{
    Start();
    EventRecorder meta(engine->UpdateMeta, KeepMeta);
    WriteModuleTexts(kDisplayUpdate, 0, {L"The Artist", L"The Title"});
    PumpEngineQueue();
    WriteModuleTexts(kDisplayUpdate, 0, {L"A", L"T", L"Album", L"ignored"});
    PumpEngineQueue();
    EXPECT_EQ((std::vector<std::wstring>{L"|NAME=The Title|ARTIST=The Artist", L"|NAME=T|ARTIST=A|ALBUM=Album"}),
              meta.Values());
    EXPECT_TRUE(meta.AllOn(mainThread));
}

}  // namespace
}  // namespace Sonvia::Testing
