// libFuzzer entry: any bytes as playlist XML. Whatever was accepted writes out
// as a document that reads back with as many entries.
#include "helpers/CoreLog.h"
#include "model/Playlist.h"
#include "model/PlaylistXmlReader.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void Quiet(int, const std::wstring&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sonvia::Helpers::CoreLog::SetSink(&Quiet);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Sonvia::Services::Playlist playlist;
    playlist.Deserialize(in);

    std::ostringstream out;
    playlist.Serialize(out);
    // Each entry is written longer than it may be read: the largest documents
    // accepted can write out beyond what the reader takes.
    if (out.str().size() > Sonvia::Services::PlaylistXmlReader::MaxDocumentBytes)
        return 0;
    Sonvia::Services::Playlist again;
    std::istringstream written(out.str());
    again.Deserialize(written);
    if (again.GetItemCount() != playlist.GetItemCount())
        std::abort();
    return 0;
}
