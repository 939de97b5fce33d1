// libFuzzer entry: any bytes as a settings file. Whatever the bytes, reading
// must neither crash nor hang, and whatever was accepted must write out in a
// form that reads back (and settles after one more round).
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "serialization/SerializationHelper.h"
#include "settings/PropertyCollection.h"
#include "settings/SettingsXml.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void Quiet(int, const std::wstring&) {}

std::wstring WrittenAgain(const std::wstring& text)
{
    Sonvia::PropertyCollection settings(L"options");
    Sonvia::SerializationHelper().LoadFromString(text, settings);
    if (!settings.GetReadError().empty())
        std::abort();
    std::wstring written;
    Sonvia::SerializationHelper().SaveToString(written, settings);
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sonvia::Helpers::CoreLog::SetSink(&Quiet);
    Sonvia::PropertyCollection settings(L"options");
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    settings.Deserialize(in);
    if (!settings.GetReadError().empty())
        return 0;

    std::wstring first;
    Sonvia::SerializationHelper().SaveToString(first, settings);
    // Escapes make the written form longer than what was read: the largest
    // files accepted can write out beyond what the reader takes.
    if (Sonvia::Helpers::ToUtf8(first).size() > Sonvia::SettingsXml::MaxBytes)
        return 0;
    const std::wstring second = WrittenAgain(first);
    if (WrittenAgain(second) != second)
        std::abort();
    return 0;
}
