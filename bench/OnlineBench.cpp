/*
 * Times two parts of the usage event service against a fake web service: writing and posting one
 * large event document, and adding events while a post gets no answer. RunOnlineBench fills a
 * property map with the fake service's addresses and installs it as the lookup for the online
 * settings. PostDocument then uses the document writer and the web client directly, while
 * AddEventWhilePostHangs runs a whole EventManager whose worker is stuck in a held post. The
 * second part changes the shared settings to point at the held path.
 */
#include "OnlineBench.h"

#include "EventManager.h"
#include "FileSystemPath.h"
#include "IOnlineHost.h"
#include "OnlineSettings.h"
#include "Statistics.h"
#include "UsageEventDocument.h"
#include "WebClient.h"
#include "helpers/Utf8Text.h"
#include "settings/PropertyMap.h"
#include "support/FakeOnlineService.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
using sonvia::test::FakeOnlineService;
using Sonvia::Services::UsageEvent;
using Sonvia::Services::UsageEventData;

// Kept apart from the service's ordinary event path, so that holding posts here leaves the posts
// of PostDocument alone.
const char* const HeldEventPath = "/held/events.svc";

double Milliseconds(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Folders only: the event worker needs nothing else of the core here.
class BenchHost : public Sonvia::Services::IOnlineHost {
public:
    // All four folder getters answer with this one folder.
    explicit BenchHost(std::wstring folder) : mFolder(std::move(folder)) {}
    std::wstring GetSkinsFolder() override { return mFolder; }
    std::wstring GetVisualFolder() override { return mFolder; }
    std::wstring GetMachineDataFolder() override { return mFolder; }
    std::wstring GetTempFolder() override { return mFolder; }
    void OnFileCopied(const std::wstring&) override {}
    Sonvia::API::ILibrary* GetLibrary() override { return nullptr; }
    void AddSkin(const std::wstring&, const std::wstring&, const Sonvia::Services::SkinPackageInfo*) override {}
    void SetSkinShared(const std::wstring&, int) override {}
    std::wstring GetPackageUuid(const std::wstring&) override { return std::wstring(); }
    std::wstring CheckPackage(const std::wstring&, PackageKind) override { return std::wstring(); }
    PackageChecker GetPackageChecker(PackageKind) override
    {
        return [](const std::wstring&, const std::atomic<bool>*, Sonvia::Services::SkinPackageInfo*) {
            return std::wstring();
        };
    }
    int PushStatus(const std::wstring&) override { return 0; }
    void ClearStatus(int) override {}
    void BeginProgress() override {}
    void EndProgress() override {}
    void ShowMessage(const std::wstring&) override {}
    void LogEngineError(const std::wstring&) override {}
    void RunPendingCalls() override {}

private:
    std::wstring mFolder;
};

// Builds the data of one event. Song and referrer differ for every index, while albums repeat
// after 500 and artists after 100: index 1234 gives Album 234 and Artist 34.
std::vector<UsageEventData> SongData(int index)
{
    return {UsageEventData::Text(L"song", L"Song number " + std::to_wstring(index)),
            UsageEventData::Text(L"album", L"Album " + std::to_wstring(index % 500)),
            UsageEventData::Text(L"artist", L"Artist " + std::to_wstring(index % 100)),
            UsageEventData::Text(L"genre", L"Rock"),
            UsageEventData::Text(L"skin", L"Blue Room"),
            UsageEventData::Text(L"referrer", L"http://www.sonvia.example/sonvia/skin/" + std::to_wstring(index))};
}

void PostDocument(const BenchContext& context, FakeOnlineService& service)
{
    const int count = 10000;
    // The events are built before any clock starts, so the write time covers only the making of
    // the document.
    std::vector<UsageEvent> events(count);
    for (int i = 0; i < count; ++i) {
        events[i].id = 1;
        events[i].timestamp = "2026-01-02 03:04:05";
        events[i].user = L"listener";
        events[i].data = SongData(i);
    }
    std::vector<double> writeMs;
    std::vector<double> postMs;
    size_t bytes = 0;
    const int runs = context.options.Runs(5, 1);
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        const std::string text = Sonvia::Services::UsageEventDocument::Write(L"0b5c1d2e-aaaa-bbbb-cccc-001122334455",
                                                                             events);
        // Ends the write time and starts the post time, which therefore includes setting up the
        // client and converting the text to wide characters.
        const Clock::time_point written = Clock::now();
        Sonvia::Net::WebClient client(false);
        client.SetTextField(L"xr", Sonvia::Helpers::FromUtf8(text));
        if (!client.PostForm(service.url(FakeOnlineService::EventPath).c_str(), false))
            throw std::runtime_error("the event post failed");
        const Clock::time_point posted = Clock::now();
        bytes = text.size();
        writeMs.push_back(Milliseconds(start, written));
        postMs.push_back(Milliseconds(written, posted));
    }
    // Checks that the last post arrived with as many bytes as the UTF-8 document had. A post that
    // lost part of its text would otherwise pass as a fast one.
    const auto posts = service.posts(FakeOnlineService::EventPath);
    if (posts.empty() || posts.back().part("xr") == nullptr || posts.back().part("xr")->data.size() != bytes)
        throw std::runtime_error("the service did not receive the whole document");
    ReportRow row;
    row.Text("measure", "event document post")
        .Integer("events", count)
        .Integer("bytes", static_cast<long long>(bytes))
        .Number("write ms", Median(writeMs), 1)
        .Number("post ms", Median(postMs), 1);
    context.report.Add("online", row);
}

void AddEventWhilePostHangs(const BenchContext& context, FakeOnlineService& service,
                            Sonvia::PropertyMap& settings)
{
    const std::filesystem::path folder = std::filesystem::path(context.folders.Temp()) / "online";
    std::filesystem::create_directories(folder);
    // The hold and the settings are in place before the manager is built, so its first post
    // already goes to the held path.
    service.hangPosts(HeldEventPath);
    settings.Set(L"EventUrl", Sonvia::Helpers::FromUtf8(service.url(HeldEventPath)));
    settings.Set(L"EventInterval", L"10");
    BenchHost host(sonvia::FromPath(folder));
    Sonvia::Services::EventManager events(host, {});
    events.Initialize();
    events.OnPlayerStart();  // the worker's first pass posts at once, and hangs
    // Waits until the service really holds the post; calls timed earlier would not show how
    // AddEvent behaves while the worker is stuck.
    if (!service.waitForHeldPost(HeldEventPath, std::chrono::seconds(60)))
        throw std::runtime_error("the event post never reached the service");
    const int calls = context.options.shortRun ? 1000 : 20000;
    std::vector<double> waits;
    waits.reserve(calls);
    for (int i = 0; i < calls; ++i) {
        // Built before the clock starts and then moved in, so that neither making nor copying
        // these strings counts toward the wait.
        std::vector<UsageEventData> data = SongData(i);
        const Clock::time_point start = Clock::now();
        events.AddEvent(1, std::move(data));
        waits.push_back(Milliseconds(start, Clock::now()));
    }
    // The service lets go of the post only after Close has returned, so Close cannot count on an
    // answer to it.
    events.Close();
    service.releaseHanging();
    ReportRow row;
    // The median shows the usual call. Of 20000 calls about 200 lie above the p99 figure, and the
    // longest reveals even a single call that had to wait.
    row.Text("measure", "AddEvent while a post hangs")
        .Integer("calls", calls)
        .Number("median ms", Median(waits), 4)
        .Number("p99 ms", Percentile(waits, 0.99), 4)
        .Number("longest ms", Maximum(waits), 3);
    context.report.Add("online", row);
    // A long wait only adds a note to the report; the run goes on.
    if (Maximum(waits) > 5.0)
        context.report.Note("online", "an AddEvent call waited more than 5 ms while a post hung");
}

}  // namespace

void RunOnlineBench(const BenchContext& context)
{
    FakeOnlineService service;
    Sonvia::PropertyMap settings(L"appSettings");
    for (const auto& [key, value] : service.addressSettings())
        settings.Set(Sonvia::Helpers::FromUtf8(key), Sonvia::Helpers::FromUtf8(value));
    // The lookup refers to the map instead of copying it, so values set later by
    // AddEventWhilePostHangs are seen at once.
    Sonvia::Net::OnlineSettings::SetLookup([&settings](const std::wstring& key) { return settings.Get(key); });
    try {
        PostDocument(context, service);
        AddEventWhilePostHangs(context, service, settings);
    } catch (...) {
        // The lookup refers to a local map, so it must be removed before this function is left by
        // an exception as well; later lookups would otherwise use a destroyed map.
        Sonvia::Net::OnlineSettings::SetLookup(nullptr);
        throw;
    }
    Sonvia::Net::OnlineSettings::SetLookup(nullptr);
}
