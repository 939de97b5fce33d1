// A package loaded as the current Echoverse is read away from the GUI thread:
// that thread goes on meanwhile, and a load that ends before it is in (a
// cancel, another Echoverse, a close) leaves nothing of itself anywhere.
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"

#include "EngineMotion.h"
#include "JobStepGate.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "events/EventDelivery.h"
#include "events/QueuedEventMarshaller.h"
#include "helpers/JobProgress.h"
#include "helpers/ThreadReaper.h"
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// This thread plays the GUI thread until the condition holds; false when it
// does not within a minute.
bool RunUntil(Helpers::QueuedEventMarshaller& marshaller, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (marshaller.RunPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<PackageEntry> ManyVisualFiles(const std::wstring& name, int count)
{
    std::vector<PackageEntry> entries = {{L"manifest.xml", ManifestText{name, L"u-" + name}.Xml()}};
    for (int n = 0; n < count; ++n)
        entries.push_back({L"visual/" + name + std::to_wstring(100 + n) + L".png", "pixels"});
    return entries;
}

// The engine service's motion, with the threads that reach it: each call
// tells its thread, and whether another call was under way meanwhile.
class WatchedMotion : public IO::IEngineMotion {
public:
    WatchedMotion() { IO::SetEngineMotion(this); }
    ~WatchedMotion() override { IO::SetEngineMotion(nullptr); }
    WatchedMotion(const WatchedMotion&) = delete;
    WatchedMotion& operator=(const WatchedMotion&) = delete;

    int GetSourceCount() override { return Call([] { return Engine().GetSourceCount(); }); }
    int GetSourceChannelCount(int source) override
    {
        return Call([source] { return Engine().GetSourceChannelCount(source); });
    }
    void GetListenerRotationData(const float** data, int* count) override
    {
        Call([&] { Engine().GetListenerRotationData(data, count); return 0; });
    }
    void LoadListenerRotationData(const float* data, int count) override
    {
        Call([&] { Engine().LoadListenerRotationData(data, count); return 0; });
    }
    void GetListenerTranslationData(const float** x, const float** y, int* count) override
    {
        Call([&] { Engine().GetListenerTranslationData(x, y, count); return 0; });
    }
    void LoadListenerTranslationData(const float* x, const float* y, int count) override
    {
        Call([&] { Engine().LoadListenerTranslationData(x, y, count); return 0; });
    }
    void GetSourceTranslationData(int source, int channel, const float** x, const float** y, int* count) override
    {
        Call([&] { Engine().GetSourceTranslationData(source, channel, x, y, count); return 0; });
    }
    void LoadSourceTranslationData(int source, int channel, const float* x, const float* y, int count) override
    {
        Call([&] { Engine().LoadSourceTranslationData(source, channel, x, y, count); return 0; });
    }
    int GetRoomEnvironment() override { return Call([] { return Engine().GetRoomEnvironment(); }); }
    int GetRoomIntensity() override { return Call([] { return Engine().GetRoomIntensity(); }); }

    std::set<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mThreads;
    }
    bool Overlapped() const { return mOverlapped.load(); }

private:
    static Services::Engine& Engine() { return *CoreImp::Get().GetEngine(); }

    template <typename Work>
    int Call(Work work)
    {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mThreads.insert(std::this_thread::get_id());
        }
        if (mInside.fetch_add(1) != 0)
            mOverlapped = true;
        const int result = work();
        mInside.fetch_sub(1);
        return result;
    }

    std::mutex mLock;
    std::set<std::thread::id> mThreads;
    std::atomic<int> mInside{0};
    std::atomic<bool> mOverlapped{false};
};

// Holds a load at a step until the test lets it go, whatever else happens:
// a load whose thread is slower than anything waits for it.
class HeldStep {
public:
    HeldStep(std::wstring step, std::wstring job) : mState(std::make_shared<State>())
    {
        // The hook holds what it uses: a job may still be in it as this goes.
        Helpers::JobProgress::SetStepHook([state = mState, step = std::move(step), job = std::move(job)](
                                              const std::wstring& at, Helpers::JobProgress& progress) {
            if (at != step || progress.GetProgressText().find(job) == std::wstring::npos)
                return;
            std::unique_lock<std::mutex> lock(state->lock);
            state->inside = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&state] { return state->released; });
            state->inside = false;
            state->changed.notify_all();
        });
    }
    ~HeldStep()
    {
        Helpers::JobProgress::SetStepHook(nullptr);
        Release();
        std::unique_lock<std::mutex> lock(mState->lock);
        mState->changed.wait(lock, [this] { return !mState->inside; });
    }
    HeldStep(const HeldStep&) = delete;
    HeldStep& operator=(const HeldStep&) = delete;

    bool IsHeld()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        return mState->inside;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        mState->released = true;
        mState->changed.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool inside = false;
        bool released = false;
    };
    std::shared_ptr<State> mState;
};

// Whether a worker of that name is still at its work.
bool IsWorking(const std::wstring& name)
{
    const std::vector<std::wstring> working = Helpers::ThreadReaper::WaitForAll(std::chrono::milliseconds(0));
    return std::find(working.begin(), working.end(), name) != working.end();
}

}  // namespace

TEST_F(SkinManagerTest, ALoadIsReadAwayFromTheGuiThreadAndOneEndedEarlyLeavesNothingOfItself)
{
    Helpers::QueuedEventMarshaller marshaller;
    EventDelivery::SetMarshaller(&marshaller);
    Services::StatusManager& status = *CoreImp::Get().GetStatusManager();
    const fs::path visual = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetVisualFolder());
    SkinEventLog events(*skins);
    StatusLog told;

    // A load returns before the package is read; it is in once this thread
    // ran what the load handed it. The visual folder then holds its files
    // only, and nothing is left beside it.
    std::wstring first = MakePackage("first.sns", {{L"manifest.xml", ManifestText{L"First", L"u-first"}.Xml()},
                                                    {L"visual/a.png", "a"},
                                                    {L"visual/deep/b.png", "b"}});
    std::optional<bool> ended;
    EXPECT_FALSE(skins->LoadSkin(first, false, false, [&](bool loaded) { ended = loaded; }));
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(skins->IsLoading());
    ASSERT_TRUE(RunUntil(marshaller, [&] { return ended.has_value(); }));
    EXPECT_TRUE(*ended);
    EXPECT_FALSE(skins->IsLoading());
    std::wstring many = MakePackage("many.sns", ManyVisualFiles(L"m", 40));
    ended.reset();
    skins->LoadSkin(many, false, false, [&](bool loaded) { ended = loaded; });
    ASSERT_TRUE(RunUntil(marshaller, [&] { return ended.has_value() && Beside(visual).empty(); }));
    EXPECT_TRUE(*ended);
    EXPECT_EQ(many, skins->GetCurrentLocation());
    const std::set<std::string> ofMany = FilesBelow(visual);
    EXPECT_EQ(40u, ofMany.size());
    EXPECT_EQ(0u, ofMany.count("a.png") + ofMany.count("deep/b.png")) << "the files before it went";
    EXPECT_NE(-1, SkinId(many));

    // Held after a tenth of its files was read, a load is ended early: by
    // Cancel on the status bar, by another Echoverse asked for, by a cleared
    // one, by the close.
    const std::wstring late = MakePackage("late.sns", ManyVisualFiles(L"l", 40));
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::wstring current;
    };
    const Case cases[] = {
        {"cancelled",
         [&] {
             API::IProgressCallback* progress = status.GetCurrentProgress();
             ASSERT_NE(nullptr, progress);
             EXPECT_EQ(L"Loading Echoverse \"late.sns\"", progress->GetProgressText());
             // What the status bar's Cancel does.
             progress->Cancel();
             status.EndProgress(progress);
         },
         many},
        {"another Echoverse", [&] { skins->LoadSkin(many, false, false); }, many},
        {"cleared", [&] { skins->ClearSkin(); }, L""},
        {"closed", [&] { skins->Close(); }, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.Clear();
        told.entries.clear();
        JobStepGate gate(L"visual/l109.png", L"late.sns");
        std::optional<bool> lateEnded;
        std::wstring path = late;
        skins->LoadSkin(path, false, false, [&](bool loaded) { lateEnded = loaded; });
        ASSERT_TRUE(RunUntil(marshaller, [&] { return gate.IsHeld(); }));
        // The GUI thread is free: it runs what it is handed, and the status
        // bar tells the load with its Cancel.
        marshaller.RunPending();
        EXPECT_NE(nullptr, status.GetCurrentProgress());
        EXPECT_FALSE(Beside(visual).empty()) << "read where it is not seen yet";
        c.meanwhile();
        ASSERT_TRUE(RunUntil(marshaller, [&] { return gate.HasGone(); }));
        EXPECT_TRUE(gate.Stopped()) << "the reading stops where it is";
        ASSERT_TRUE(RunUntil(marshaller, [&] { return !skins->IsLoading() && Beside(visual).empty(); }));
        if (std::string(c.what) != "closed") {
            EXPECT_EQ(std::optional<bool>(false), lateEnded);
        }
        EXPECT_EQ(c.current, skins->GetCurrentLocation());
        EXPECT_EQ(ofMany, FilesBelow(visual)) << "nothing of it is in the visual folder";
        EXPECT_EQ(-1, SkinId(late));
        for (const std::wstring& entry : events.Entries())
            EXPECT_EQ(std::wstring::npos, entry.find(L"late.sns")) << Helpers::ToUtf8(entry);
        EXPECT_TRUE(told.Messages().empty());
        EXPECT_EQ(nullptr, status.GetCurrentProgress()) << "the status bar tells nothing of it any more";
    }
    EventDelivery::SetMarshaller(nullptr);
}

// A song whose channels differ from the one before needs the current
// Echoverse's motion again: a load being read meanwhile sends its own once it
// is in, and the current one is read again only when that load does not come.
TEST_F(SkinManagerTest, ASongWithOtherChannelsWhileALoadIsReadWaitsForIt)
{
    Helpers::QueuedEventMarshaller marshaller;
    EventDelivery::SetMarshaller(&marshaller);
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    Services::StatusManager& status = *CoreImp::Get().GetStatusManager();
    const std::wstring first = MakePackage("current.sns", ManyVisualFiles(L"c", 4));
    const std::wstring next = MakePackage("next.sns", ManyVisualFiles(L"n", 40));
    const fs::path mono = home.Root() / "mono.wav";
    const fs::path stereo = home.Root() / "stereo.wav";
    WriteWav(mono, 1, 0.5);
    WriteWav(stereo, 2, 0.5);
    struct Case {
        const char* what;
        bool cancelled;
        std::vector<std::wstring> loaded;  // the "Loaded" events' locations after the song
    };
    const Case cases[] = {
        {"it comes in", false, {next}},
        {"it is cancelled", true, {first}},
    };
    bool monoNow = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<bool> ended;
        std::wstring current = first;
        skins->LoadSkin(current, false, false, [&](bool loaded) { ended = loaded; });
        ASSERT_TRUE(RunUntil(marshaller, [&] { return ended.has_value() && !skins->IsLoading(); }));
        SkinEventLog events(*skins);
        JobStepGate gate(L"visual/n109.png", L"next.sns");
        std::wstring path = next;
        skins->LoadSkin(path, false, false);
        ASSERT_TRUE(RunUntil(marshaller, [&] { return gate.IsHeld(); }));
        engine.LoadFile(sonvia::FromPath(monoNow ? mono : stereo));
        monoNow = !monoNow;
        if (c.cancelled) {
            API::IProgressCallback* progress = status.GetCurrentProgress();
            ASSERT_NE(nullptr, progress);
            progress->Cancel();
            status.EndProgress(progress);
        } else {
            gate.Release();
        }
        ASSERT_TRUE(RunUntil(marshaller, [&] { return gate.HasGone() && !skins->IsLoading(); }));
        std::vector<std::wstring> loaded;
        for (const std::wstring& entry : events.Of(L"Loaded"))
            loaded.push_back(entry.substr(entry.find(L'|') + 1, entry.rfind(L'|') - entry.find(L'|') - 1));
        EXPECT_EQ(c.loaded, loaded);
        EXPECT_EQ(c.loaded.back(), skins->GetCurrentLocation());
    }
    engine.Stop();
    engine.LoadFile(L"");
    ASSERT_TRUE(RunUntil(marshaller, [&] { return !skins->IsLoading(); }));
    EventDelivery::SetMarshaller(nullptr);
}

// The motion of a load read away from the GUI thread reaches the engine
// only there, once the load is made current: a save while it is read writes
// the motion that is current, whole, and the load asked for before the save
// never comes in over it.
TEST_F(SkinManagerTest, MotionReadAwayReachesTheEngineOnlyWhenMadeCurrentAndASaveMeanwhileWritesTheCurrentOne)
{
    Helpers::QueuedEventMarshaller marshaller;
    EventDelivery::SetMarshaller(&marshaller);
    WatchedMotion motion;
    constexpr int Samples = 1000000;
    const auto withRotation = [](const std::wstring& name, float first) {
        std::vector<PackageEntry> entries = ManyVisualFiles(name, 40);
        entries.insert(entries.begin() + 1, {L"motion/listrotate.htbin", RotationEntry(Samples, first)});
        return entries;
    };
    const std::wstring current = MakePackage("turning.sns", withRotation(L"t", 1.0f));
    const std::wstring next = MakePackage("spinning.sns", withRotation(L"s", -5000000.0f));
    std::vector<float> expected(static_cast<std::size_t>(Samples));
    for (int n = 0; n < Samples; ++n)
        expected[static_cast<std::size_t>(n)] = 1.0f + static_cast<float>(n);

    std::optional<bool> ended;
    std::wstring path = current;
    skins->LoadSkin(path, false, false, [&](bool loaded) { ended = loaded; });
    ASSERT_TRUE(RunUntil(marshaller, [&] { return ended.has_value() && !skins->IsLoading(); }));
    ASSERT_TRUE(*ended);
    ASSERT_EQ(expected, RotationHeld());

    // Held with its motion read and its visual files half way.
    std::wstring saved = Skins("saved.sns");
    {
        JobStepGate gate(L"visual/s109.png", L"spinning.sns");
        std::optional<bool> nextEnded;
        path = next;
        skins->LoadSkin(path, false, false, [&](bool loaded) { nextEnded = loaded; });
        ASSERT_TRUE(RunUntil(marshaller, [&] { return gate.IsHeld(); }));
        ASSERT_EQ(saved, skins->SaveSkin(saved, false));
        ASSERT_TRUE(RunUntil(marshaller, [&] { return gate.HasGone() && !skins->IsLoading(); }));
        EXPECT_EQ(std::optional<bool>(false), nextEnded) << "asked for before the save";
    }
    EXPECT_EQ(saved, skins->GetCurrentLocation());
    EXPECT_EQ(expected, RotationHeld());
    const std::vector<PackageEntry> written = ReadPackage(saved);
    const auto rotation = std::find_if(written.begin(), written.end(),
                                       [](const PackageEntry& entry) { return entry.name == L"motion/listrotate.htbin"; });
    ASSERT_NE(written.end(), rotation);
    EXPECT_TRUE(rotation->data == RotationEntry(Samples, 1.0f)) << "the save wrote the current motion whole";

    // Asked for again, it comes in.
    ended.reset();
    path = next;
    skins->LoadSkin(path, false, false, [&](bool loaded) { ended = loaded; });
    ASSERT_TRUE(RunUntil(marshaller, [&] { return ended.has_value() && !skins->IsLoading(); }));
    EXPECT_TRUE(*ended);
    EXPECT_EQ(-5000000.0f, RotationHeld().front());

    EXPECT_EQ(std::set<std::thread::id>{std::this_thread::get_id()}, motion.Threads())
        << "the engine's motion is reached on the GUI thread only";
    EXPECT_FALSE(motion.Overlapped());
    EventDelivery::SetMarshaller(nullptr);
}

// The program's end does not wait for a load's thread for long: a close
// removes what the load read at once, while that thread is still at its
// work, and the thread adds nothing once it goes on.
TEST_F(SkinManagerTest, AClosedLoadLeavesNoStageWhileItsThreadIsStillAtWork)
{
    Helpers::QueuedEventMarshaller marshaller;
    EventDelivery::SetMarshaller(&marshaller);
    const fs::path visual = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetVisualFolder());
    std::wstring current = MakePackage("current.sns", ManyVisualFiles(L"c", 4));
    std::optional<bool> ended;
    skins->LoadSkin(current, false, false, [&](bool loaded) { ended = loaded; });
    ASSERT_TRUE(RunUntil(marshaller, [&] { return ended.has_value() && Beside(visual).empty(); }));
    ASSERT_TRUE(*ended);
    const std::set<std::string> before = FilesBelow(visual);

    {
        HeldStep held(L"visual/l109.png", L"late.sns");
        std::wstring late = MakePackage("late.sns", ManyVisualFiles(L"l", 40));
        skins->LoadSkin(late, false, false);
        ASSERT_TRUE(RunUntil(marshaller, [&] { return held.IsHeld(); }));
        ASSERT_FALSE(Beside(visual).empty()) << "read where it is not seen yet";
        skins->Close();
        EXPECT_TRUE(IsWorking(L"Echoverse load")) << "the load's thread has not ended";
        EXPECT_TRUE(Beside(visual).empty()) << "what it read went with the close";
        EXPECT_EQ(before, FilesBelow(visual));
    }
    ASSERT_TRUE(RunUntil(marshaller, [] { return !IsWorking(L"Echoverse load"); }));
    EXPECT_TRUE(Beside(visual).empty()) << "the thread made nothing more";
    EXPECT_EQ(before, FilesBelow(visual));
    EventDelivery::SetMarshaller(nullptr);
}

// A run killed in the middle of a load left its stage beside the visual
// folder: the next start of the player removes it, and only it.
class LeftStageTest : public SkinManagerTest {
protected:
    void SetUp() override
    {
        const fs::path data = home.UserData();
        fs::create_directories(data / "visual");
        WriteWholeFile(data / "visual" / "mine.png", "the current one's");
        for (const char* left : {"visual.loading-Ab3dE9/deep/deeper", "visual.loading-Qw3rTy-old"})
            fs::create_directories(data / left);
        WriteWholeFile(data / "visual.loading-Ab3dE9" / "deep" / "deeper" / "b.png", "b");
        WriteWholeFile(data / "visual.loading-Ab3dE9" / "a.png", "a");
        WriteWholeFile(data / "visual.loading-Qw3rTy-old" / "c.png", "c");
        // The user's own, which only look like it.
        for (const char* name : {"visual.loading-notes", "visual.loading-ab_c12", "visual.loading-Ab3dE9.bak",
                                 "Visual.loading-Ab3dE9", "skins.loading-Ab3dE9"}) {
            fs::create_directories(data / name);
            WriteWholeFile(data / name / "keep.txt", "keep");
        }
        WriteWholeFile(data / "visual.loading-Zx9Yw8", "a file");
        fs::create_directories(home.Root() / "elsewhere");
        WriteWholeFile(home.Root() / "elsewhere" / "target.txt", "target");
        fs::create_directory_symlink(home.Root() / "elsewhere", data / "visual.loading-Lk5Jh4");
        SkinManagerTest::SetUp();
    }

    std::set<std::string> Kept() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(home.UserData())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".loading-") != std::string::npos)
                names.insert(name);
        }
        return names;
    }
};

TEST_F(LeftStageTest, AStartRemovesTheStageAKilledRunLeftAndNothingElse)
{
    const fs::path visual = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetVisualFolder());
    ASSERT_EQ(home.UserData() / "visual", visual);
    const std::set<std::string> theirs = {"visual.loading-notes",  "visual.loading-ab_c12", "visual.loading-Ab3dE9.bak",
                                          "Visual.loading-Ab3dE9", "skins.loading-Ab3dE9",  "visual.loading-Zx9Yw8",
                                          "visual.loading-Lk5Jh4"};
    // The services alone (a start that is not the one player) leave them:
    // they may be another run's, at a load.
    EXPECT_EQ(theirs.size() + 2, Kept().size());
    EXPECT_EQ(2, Services::SkinManager::RemoveLeftStages(*CoreImp::Get().GetPathManager()));
    EXPECT_EQ(theirs, Kept());
    for (const char* name : {"visual.loading-notes", "Visual.loading-Ab3dE9", "skins.loading-Ab3dE9"})
        EXPECT_EQ("keep", ReadWholeFile(home.UserData() / name / "keep.txt")) << name;
    EXPECT_EQ("a file", ReadWholeFile(home.UserData() / "visual.loading-Zx9Yw8"));
    EXPECT_EQ("target", ReadWholeFile(home.Root() / "elsewhere" / "target.txt"));
    EXPECT_EQ(std::set<std::string>{"mine.png"}, FilesBelow(visual)) << "the visual folder is not a stage";

    // Nor does a load take what is the user's.
    std::wstring path = MakePackage("next.sns", ManyVisualFiles(L"n", 3));
    ASSERT_TRUE(skins->LoadSkin(path, false, false));
    EXPECT_EQ(3u, FilesBelow(visual).size());
    EXPECT_EQ(theirs, Kept());
}

}  // namespace Sonvia::Testing
