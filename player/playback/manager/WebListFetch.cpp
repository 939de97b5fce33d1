/*
 * Sets up the general web file fetch for playlists, with its wording and size bound, and leaves
 * the download to the host.
 */
#include "manager/WebListFetch.h"

#include "manager/PlaylistHost.h"

#include <utility>

namespace Sonvia::Services {
namespace {

const Helpers::WebFileFetch::Kind PlaylistFile{L"playlist", L"playlist file", L"playlist", L"Queue Manager",
                                               WebListFetch::MaxBytes};

}  // namespace

// The download function holds host by reference, so host must outlive every call made through it.
WebListFetch::WebListFetch(PlaylistHost& host, std::wstring folder)
    : WebFileFetch(
          PlaylistFile,
          [&host](const std::wstring& address, const std::wstring& path, std::size_t maxBytes,
                  const std::atomic<bool>* stop) { return host.DownloadFile(address, path, maxBytes, stop); },
          std::move(folder))
{
}

}  // namespace Sonvia::Services
