/*
 * Gets a list of web search providers on a worker thread, builds one list for the whole program
 * from it, and then fetches the icons not yet in the cache. Fetch starts the download, its done
 * step fills the list, and FetchIcons runs as a second task that adds pictures to providers
 * already shown. The list, the generation counter and the Running record are shared without a
 * lock, so Fetch, Clear and the done steps belong on one thread. Clear raises the counter, which
 * makes results still on their way count for nothing.
 */
#include "SearchProviders.h"

#include "FileSystemPath.h"
#include "logic/SearchProviderReader.h"

#include "SiteIcons.h"
#include "ViewWorker.h"

#include "WebClient.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "helpers/WebFileFetch.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/TaskManager.h"

#include <atomic>
#include <filesystem>

namespace Sonvia::UI::Panels {
namespace {

// Counts the lists: a fetch whose list was cleared meanwhile adds nothing.
unsigned& Generation()
{
    static unsigned generation = 0;
    return generation;
}

// The fetch under way: held by its tasks on the worker, and its worker's
// stop flag. A stopped fetch is over at once, though its thread, let go, may
// still hold its tasks for a while.
struct Fetching {
    std::weak_ptr<void> tasks;
    std::shared_ptr<const std::atomic<bool>> stop;
};

Fetching& Running()
{
    static Fetching running;
    return running;
}

// Worker thread: the list of this run, or of the one before while offline.
std::vector<SearchProviderText> FetchList(const std::wstring& folder, const std::wstring& path,
                                          const std::wstring& address, const std::atomic<bool>* stop)
{
    Net::WebClient probe(true);
    probe.SetAbortFlag(stop);
    if (probe.IsOnline()) {
        // The old file goes before the download, so a failure cannot pass off an earlier list as
        // new. The error is ignored because the file may simply not exist yet.
        std::error_code ignored;
        std::filesystem::remove(sonvia::ToPath(path), ignored);
        const Helpers::WebFileFetch::Kind list{L"search provider list", L"search provider list", L"search",
                                               L"Search Providers", SearchProviders::MaxListBytes};
        Helpers::WebFileFetch download(
            list, Net::WebClient::FileTransfer(SearchProviders::DownloadSeconds, SearchProviders::ConnectSeconds),
            folder);
        // Tested from left to right: without an address nothing is downloaded, and only a finished
        // download is moved into place. Any failure gives an empty list.
        if (address.empty() || !download.Run(address, L"xml", stop) || !download.MoveTo(path))
            return {};
    }
    return ReadSearchProviderFile(sonvia::PathBytes(path));
}

void TellTasksChanged()
{
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->FireTaskUpdated();
}

// An icon still to be fetched, for the provider at `index`.
struct PendingIcon {
    size_t index;
    std::wstring address;
    std::wstring cache;
};

void FetchIcons(ViewWorker& worker, std::shared_ptr<void> running, std::vector<PendingIcon> icons)
{
    // Taken when the task is set up, so done can tell whether the indexes in icons still belong to
    // the current list.
    const unsigned generation = Generation();
    std::shared_ptr<const std::atomic<bool>> stop = worker.GetStopFlag();
    // Capturing running keeps the fetch marked as under way until the icons are done too.
    worker.Start([running, icons, generation, stop] {
        ViewWorker::Task task;
        task.work = [running, icons, stop] {
            for (const PendingIcon& icon : icons) {
                // Looked at before each icon, so a stop takes effect between two downloads.
                if (stop->load())
                    return;
                SiteIcons::Fetch(icon.address, icon.cache, stop.get());
            }
        };
        task.done = [running, icons, generation] {
            if (generation != Generation())
                return;
            SearchProviders::List& providers = SearchProviders::Get();
            for (const PendingIcon& icon : icons) {
                const wxImage image = SiteIcons::Read(icon.cache);
                // An icon that could not be fetched or read leaves the provider without a new
                // picture.
                if (icon.index < providers.size() && image.IsOk())
                    providers[icon.index]->Icon = wxBitmap(image);
            }
            TellTasksChanged();
        };
        return task;
    });
}

}  // namespace

SearchProviders::List& SearchProviders::Get()
{
    static List providers;
    return providers;
}

bool SearchProviders::IsFetching()
{
    const Fetching& running = Running();
    // Under way means that a task still holds the token and its worker has not been told to stop.
    return !running.tasks.expired() && running.stop != nullptr && !running.stop->load();
}

void SearchProviders::Clear()
{
    Get().clear();
    // Together with the reset below, this lets a new Fetch start at once, while tasks of the old
    // one find another generation and add nothing.
    ++Generation();
    Running() = Fetching();
}

void SearchProviders::Fetch(ViewWorker& worker)
{
    // Makes repeated calls harmless: a filled list or a running fetch is left alone.
    if (!IsEmpty() || IsFetching())
        return;
    CoreImp& core = CoreImp::Get();
    Services::PathManager* paths = core.GetPathManager();
    if (paths == nullptr)
        return;
    // Paths and address are read here and copied into the task, so the worker does not have to ask
    // the managers.
    const std::wstring folder = paths->GetTempFolder();
    const std::wstring path = folder + paths->GetSeparator() + L"search.xml";
    Services::ConfigurationManagerImpl* configuration = core.GetConfiguration();
    const std::wstring address =
        configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(L"SearchXmlUrl")
                                 : std::wstring();

    // Only the lifetime of this token matters, not its value. The tasks hold it and Running()
    // merely watches it, so it expires when the last of them is gone.
    auto running = std::make_shared<char>();
    const unsigned generation = Generation();
    std::shared_ptr<const std::atomic<bool>> stop = worker.GetStopFlag();
    Running() = Fetching{running, stop};
    // Carries the result from work to done, which both hold the same vector.
    auto texts = std::make_shared<std::vector<SearchProviderText>>();
    // A pointer, because capturing the reference by value would copy the worker. The worker must
    // still exist when done runs.
    ViewWorker* const owner = &worker;
    worker.Start([=] {
        ViewWorker::Task task;
        task.work = [=] { *texts = FetchList(folder, path, address, stop.get()); };
        task.done = [=] {
            // Drops the result if the list was cleared meanwhile or already has entries.
            if (generation != Generation() || !IsEmpty())
                return;
            List& providers = Get();
            std::vector<PendingIcon> icons;
            for (SearchProviderText& text : *texts) {
                auto provider = std::make_unique<SearchProvider>();
                provider->ShortName = std::move(text.shortName);
                provider->Description = std::move(text.description);
                provider->UrlTemplate = std::move(text.urlTemplate);
                std::wstring iconAddress;
                const SiteIcons::Source icon = SiteIcons::Plan(provider->UrlTemplate, iconAddress);
                // The provider has not been added yet, so the present size is the index it will
                // get: 2 for the third one.
                if (!SiteIcons::IsCached(icon))
                    icons.push_back({providers.size(), icon.address, icon.cache});
                // Without a cache path the known picture is used. Otherwise the cached file is
                // read, and if it is not there yet the icon stays empty until FetchIcons has run.
                const wxImage image = icon.cache.empty() ? icon.known : SiteIcons::Read(icon.cache);
                if (image.IsOk())
                    provider->Icon = wxBitmap(image);
                providers.push_back(std::move(provider));
            }
            // Announced before the icons are fetched, so the providers can be used without waiting
            // for them.
            TellTasksChanged();
            if (!icons.empty())
                FetchIcons(*owner, running, std::move(icons));
        };
        return task;
    });
}

}  // namespace Sonvia::UI::Panels
