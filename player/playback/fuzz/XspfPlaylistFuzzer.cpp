// libFuzzer entry: any bytes as an XSPF file. Whatever was read has a location
// and a name (either may be empty), its header writes out as a document
// that reads back whole, a limited or stopped read of a document that reads
// keeps to its limits (LimitedReadCheck; the tracks after the limit are
// counted from their markup), and a document the whole read refuses a
// limited read refuses the same, however few tracks it asks for.
#include "LimitedReadCheck.h"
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
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    Sonvia::Services::SpiffSerializer serializer;
    serializer.Deserialize(in);
    if (serializer.GetReadProblem().empty()) {
        Sonvia::Fuzzing::CheckLimitedRead<Sonvia::Services::SpiffSerializer>(bytes, serializer.GetEntries(), true);
    } else {
        for (const std::size_t most : {std::size_t{1}, Sonvia::Fuzzing::LimitFor(bytes)}) {
            Sonvia::Services::PlaylistReadLimits limits;
            limits.maxEntries = most;
            Sonvia::Services::SpiffSerializer limited;
            std::istringstream again(bytes);
            limited.Read(again, limits);
            if (limited.GetReadProblem() != serializer.GetReadProblem() || !limited.GetEntries().empty())
                std::abort();
        }
    }
    // A location may resolve to nothing against its xml:base ("." under
    // "a."), which the entry's checks tell later; it is still there.
    for (Sonvia::API::MetaMap& entry : serializer.GetEntries()) {
        if (entry.find(Sonvia::API::LOCATION) == entry.end() || entry.find(Sonvia::API::NAME) == entry.end())
            std::abort();
    }

    std::ostringstream out;
    serializer.Serialize(out);
    // A document the writer made always reads, and replaces every header
    // field: read over two different headers, it leaves the same one. (A
    // single placeholder would be no proof: the document may hold that very text.)
    Sonvia::Services::PlaylistHeader read[2];
    const wchar_t* const before[2] = {L"-", L"+"};
    for (int i = 0; i < 2; ++i) {
        Sonvia::Services::SpiffSerializer again;
        std::istringstream written(out.str());
        again.SetHeader(Sonvia::Services::PlaylistHeader{before[i], before[i], before[i], before[i]});
        again.Deserialize(written);
        if (!again.GetReadProblem().empty())
            std::abort();
        again.GetHeader(read[i]);
    }
    if (read[0].creator != read[1].creator || read[0].title != read[1].title ||
        read[0].annotation != read[1].annotation || read[0].genre != read[1].genre)
        std::abort();
    return 0;
}
