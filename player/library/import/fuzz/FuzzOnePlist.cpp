#include "FuzzOnePlist.h"

#include "RecordingLibrary.h"

#include "helpers/CoreLog.h"
#include "helpers/DummyProgressCallback.h"
#include "iTunesImporter.h"
#include "services/StatusManager.h"

#include <string_view>

namespace Sonvia::Testing
{

int FuzzOnePlist(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        Helpers::CoreLog::SetSink([](int, const std::wstring&) {});
        return true;
    }();
    (void)quiet;
    RecordingLibrary library;
    Services::StatusManager status;
    Helpers::DummyProgressCallback progress;
    Services::iTunesImporter importer(&status);
    importer.SetLibrary(&library);
    importer.ParseLibraryText(std::string_view(reinterpret_cast<const char*>(data), size), &progress);
    if (library.Breaches() != 0)
        __builtin_trap();
    return static_cast<int>(library.Songs().size());
}

} // namespace Sonvia::Testing
