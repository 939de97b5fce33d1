/*
 * Finds, fetches and reads the small icons shown for web sites, with a cache file as the link
 * between the steps. Plan decides whether the logo, nothing or a cache file is the answer,
 * IsCached tells whether that file still needs a fetch, Fetch fills it on a worker thread, and
 * Read turns it into an image. The file's size and date are the only state passed on: bytes mean
 * an icon, an empty file means a failure that counts until it is too old.
 */
#include "SiteIcons.h"

#include "FileSystemPath.h"
#include "SiteIconPlan.h"
#include "UIResources.h"

#include "OnlineSettings.h"
#include "WebClient.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/WebFileFetch.h"
#include "services/LogManager.h"
#include "services/PathManager.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace Sonvia::UI::Panels {

SiteIcons::Source SiteIcons::Plan(const std::wstring& pageUrl, std::wstring& iconUrl)
{
    const Web::SiteIconPlan plan =
        Web::SiteIconPlan::Make(pageUrl, iconUrl, Net::OnlineSettings::Get(Net::OnlineSettings::ServiceDomain));
    iconUrl = plan.iconUrl;
    Source source;
    if (plan.source == Web::SiteIconPlan::Source::OwnLogo)
        source.known = UIResources::Get().GetImage(L"logo_16.png");
    // Past this point only the cache case is left. A source returned without a cache path counts
    // as answered in IsCached, so no fetch follows.
    if (plan.source != Web::SiteIconPlan::Source::Cache)
        return source;
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    if (paths == nullptr)
        return source;
    source.address = plan.iconUrl;
    source.cache = paths->GetTempFolder() + paths->GetSeparator() + plan.cacheName;
    return source;
}

bool SiteIcons::IsCached(const Source& source)
{
    return source.cache.empty() || HoldsAnswer(source.cache);
}

bool SiteIcons::HoldsAnswer(const std::wstring& cache)
{
    namespace fs = std::filesystem;
    const fs::path path = sonvia::ToPath(cache);
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        return false;
    if (size > 0)
        return true;
    // Empty file: its date decides. Written 3 hours ago it still stands for "no icon"; at 25 hours
    // it no longer does, and the site is asked again. A date 25 hours ahead gives an age of -25
    // hours and is refused as well.
    const fs::file_time_type written = fs::last_write_time(path, error);
    if (error)
        return false;
    // A date ahead by as much (a clock set back) does not hold the icon back either.
    const auto age = fs::file_time_type::clock::now() - written;
    return age < RetryAfter && age > -RetryAfter;
}

void SiteIcons::Fetch(const std::wstring& address, const std::wstring& cache, const std::atomic<bool>* stop)
{
    try {
        const std::filesystem::path path = sonvia::ToPath(cache);
        const Helpers::WebFileFetch::Kind icon{L"site icon", L"site icon", L"icon", L"Site icon", MaxBytes};
        Helpers::WebFileFetch download(icon, Net::WebClient::FileTransfer(), sonvia::FromPath(path.parent_path()));
        // The download goes to a "part" file in the cache's own folder and is moved into place
        // when complete, so a reader does not take a half-written file for an icon.
        if (download.Run(address, L"part", stop) && download.MoveTo(cache))
            return;
        if (stop != nullptr && stop->load())
            return;
        // Remembered: no icon for this site, and no wait for its server again
        // for a while. Dated now also when it was empty already.
        std::ofstream(path, std::ios::binary | std::ios::trunc);
        std::error_code ignored;
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ignored);
    } catch (const Exception& error) {
        Services::LogManager::GetInstance()->LogDebug(L"Site icon: " + error.GetMessage());
    } catch (const std::exception& error) {
        Services::LogManager::GetInstance()->LogDebug(L"Site icon: " + wxString(error.what()).ToStdWstring());
    }
}

wxImage SiteIcons::Read(const std::wstring& cache)
{
    std::error_code error;
    // On failure file_size returns the largest value rather than 0, so the error code has to be
    // tested too.
    if (std::filesystem::file_size(sonvia::ToPath(cache), error) == 0 || error)
        return wxImage();
    std::FILE* file = std::fopen(sonvia::PathBytes(cache).c_str(), "rb");
    if (file == nullptr)
        return wxImage();
    wxFFileInputStream in(file);
    // Keeps wxWidgets from reporting a file that is no readable image; the caller just gets an
    // empty icon.
    wxLogNull quiet;
    wxImage icon;
    if (!icon.LoadFile(in, wxBITMAP_TYPE_ANY) || !icon.IsOk())
        return wxImage();
    return icon.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
}

}  // namespace Sonvia::UI::Panels
