// libFuzzer entry: any bytes as a PLS file. Reading must end, the list must
// cost what its lines hold (never more entries than the file has lines,
// whatever numbers they claim), and a limited or stopped read keeps to its
// limits (LimitedReadCheck).
#include "LimitedReadCheck.h"
#include "formats/PlsSerializer.h"
#include "helpers/CoreLog.h"

#include <algorithm>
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
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    Sonvia::Services::PlsSerializer serializer;
    serializer.Deserialize(in);
    // Each line feed of the text is one in the bytes too, also in UTF-16.
    const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    if (serializer.GetEntries().size() > lines)
        std::abort();
    Sonvia::Fuzzing::CheckLimitedRead<Sonvia::Services::PlsSerializer>(bytes, serializer.GetEntries(), true);
    return 0;
}
