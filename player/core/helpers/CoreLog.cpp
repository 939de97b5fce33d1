#include "helpers/CoreLog.h"

#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"

#include <atomic>
#include <cstdio>

namespace Sonvia::Helpers {
namespace {

std::atomic<CoreLog::Sink> gSink{nullptr};

void WriteToStandardError(int level, const std::wstring& text)
{
    // Trace and debug lines stay quiet until a log service decides on its level.
    if (level < CoreLog::Warning)
        return;
    const std::string line = "sonvia: " + ToUtf8(LogLine(text)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

CoreLog::Sink CoreLog::SetSink(Sink sink)
{
    return gSink.exchange(sink);
}

void CoreLog::Write(int level, const std::wstring& text)
{
    const Sink sink = gSink.load();
    (sink != nullptr ? sink : WriteToStandardError)(level, text);
}

}  // namespace Sonvia::Helpers
