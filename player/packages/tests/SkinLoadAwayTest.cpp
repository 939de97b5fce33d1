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
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// The files in the folder and below it, by their names relative to it.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file())
            names.insert(fs::relative(it->path(), folder).string());
    }
    return names;
}

// Anything beside the folder whose name begins with its own and more: what
// a load reads into before it is current.
std::vector<std::string> Beside(const fs::path& folder)
{
    std::vector<std::string> names;
    const std::string own = folder.filename().string();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name != own && name.compare(0, own.size(), own) == 0)
            names.push_back(name);
    }
    return names;
}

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

// A head rotation of `count` samples starting at `first`, as its entry holds it.
std::string RotationEntry(int count, float first)
{
    std::string bytes;
    const auto put = [&bytes](std::uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((word >> shift) & 0xff);
    };
    put(static_cast<std::uint32_t>(count));
    for (int n = 0; n < count; ++n) {
        const float value = first + static_cast<float>(n);
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        put(bits);
    }
    return bytes;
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

// The head rotation the engine holds now.
std::vector<float> RotationHeld()
{
    const float* data = nullptr;
    int count = 0;
    CoreImp::Get().GetEngine()->GetListenerRotationData(&data, &count);
    return data != nullptr ? std::vector<float>(data, data + count) : std::vector<float>();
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

}  // namespace Sonvia::Testing
