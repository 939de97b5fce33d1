// libFuzzer entry: any bytes as an XSPF file. Whatever was read has a location
// and a name, and its header writes out as a document that reads back.
#include "formats/SpiffSerializer.h"
#include "helpers/CoreLog.h"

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
    Sonvia::API::MetaMap::InitTables();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Sonvia::Services::SpiffSerializer serializer;
    serializer.Deserialize(in);
    for (Sonvia::API::MetaMap& entry : serializer.GetEntries()) {
        if (entry[Sonvia::API::LOCATION].empty() || entry.find(Sonvia::API::NAME) == entry.end())
            std::abort();
    }

    std::ostringstream out;
    serializer.Serialize(out);
    Sonvia::Services::SpiffSerializer again;
    std::istringstream written(out.str());
    again.SetHeader(Sonvia::Services::PlaylistHeader{L"-", L"-", L"-", L"-"});
    again.Deserialize(written);
    Sonvia::Services::PlaylistHeader header;
    again.GetHeader(header);
    // A document the writer made always reads: every header field is replaced.
    if (header.creator == L"-" || header.title == L"-" || header.annotation == L"-" || header.genre == L"-")
        std::abort();
    return 0;
}
