/*
 * Carries motion samples between the engine and the entries of a container, in both directions.
 * Writing asks the engine for one block at a time and sends it straight to the entry's stream,
 * with a single default sample where the engine gives none. Reading takes two stages: ReadEntry
 * picks the kind from the entry's name and has ReadSamples check and collect the floats, and only
 * a whole entry is then handed to the engine by Read. The names built for writing are the ones the
 * parser takes apart, so the two must change together.
 */
#include "MotionStreamHandler.h"

#include "EngineMotion.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "errors/Exception.h"

#include <wx/datstrm.h>
#include <wx/stream.h>

#include <algorithm>
#include <cstring>

namespace Sonvia {
namespace IO {

namespace {

// Channels above 1 have no default of their own: the middle of the front.
constexpr float FurtherChannelX = 0.5f;
constexpr float FurtherChannelY = 0.25f;
// Values fetched by one stream read: 4096 of them are 16384 bytes, which bounds the temporary
// buffer however large N is.
constexpr std::size_t ChunkValues = 4096;

// Source 2, channel 1 gives "file2chan1trans.xybin".
std::wstring SourceEntryName(int source, int channel)
{
    return L"file" + std::to_wstring(source) + L"chan" + std::to_wstring(channel) + L"trans.xybin";
}

// The engine's block is valid only until its next call: written out before
// any, so it is never copied.
void WriteValues(wxDataOutputStream& out, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        out.WriteFloat(values[i]);
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The decimal number at `at` (at most three digits), which `at` is moved past; -1 when there is none.
int ReadNumber(const std::wstring& text, std::size_t& at)
{
    // -1 survives only when no digit is met, since the first digit starts again from 0: "12c" goes
    // from -1 to 1 to 12 and stops at the c. A fourth digit is left in place, so the caller's next
    // comparison fails on it.
    int value = -1;
    for (int digits = 0; digits < 3 && at < text.size() && IsDigit(text[at]); ++digits, ++at)
        value = (value < 0 ? 0 : value * 10) + (text[at] - L'0');
    return value;
}

// "file<source>chan<channel>trans.xybin", as Write names it.
bool ParseSourceName(const std::wstring& name, int& source, int& channel)
{
    // On false, source and channel may already be overwritten; ReadEntry leaves the kind at None
    // then, and that is what counts.
    if (name.compare(0, 4, L"file") != 0)
        return false;
    std::size_t at = 4;
    source = ReadNumber(name, at);
    // ReadNumber stops at the end of the text at the latest, so `at` is still a valid start for
    // compare, which throws only beyond the end. For "file2chan1trans.xybin" it is 5 here, 9 after
    // "chan" and 10 after the second number.
    if (source < 0 || name.compare(at, 4, L"chan") != 0)
        return false;
    at += 4;
    channel = ReadNumber(name, at);
    // Comparing up to npos takes in the whole rest of the name, so text after ".xybin" is refused
    // too.
    return channel >= 0 && name.compare(at, std::wstring::npos, L"trans.xybin") == 0;
}

}  // namespace

MotionStreamHandler::MotionStreamHandler() = default;

MotionStreamHandler::~MotionStreamHandler() = default;

// ---- Writing ----

void MotionStreamHandler::Write(API::IStreamContainer& container)
{
    IEngineMotion* engine = GetEngineMotion();
    const int sources = engine != nullptr ? engine->GetSourceCount() : 0;
    WriteListenerRotation(*container.PutNextDataEntry(L"listrotate.htbin"));
    WriteListenerTranslation(*container.PutNextDataEntry(L"listtrans.xybin"));
    // Without an engine or sources the package still gets two entries for source 0, which hold
    // (0.3, 0.25) and (0.7, 0.25) when there is no engine data for them.
    if (sources <= 0) {
        for (int channel = 0; channel < 2; ++channel)
            WriteSourceTranslation(*container.PutNextDataEntry(SourceEntryName(0, channel)), 0, channel);
        return;
    }
    for (int source = 0; source < sources; ++source) {
        const int channels = engine->GetSourceChannelCount(source);
        for (int channel = 0; channel < channels; ++channel)
            WriteSourceTranslation(*container.PutNextDataEntry(SourceEntryName(source, channel)), source, channel);
    }
}

void MotionStreamHandler::WriteListenerRotation(wxDataOutputStream& out)
{
    const float* data = nullptr;
    int count = 0;
    if (IEngineMotion* engine = GetEngineMotion())
        engine->GetListenerRotationData(&data, &count);
    // One test covers no engine, no block and an empty block, because the locals keep null and 0
    // when nothing fills them.
    if (data == nullptr || count <= 0) {
        data = &defaultRotation_;
        count = 1;
    }
    out.Write32(static_cast<wxUint32>(count));
    WriteValues(out, data, count);
}

void MotionStreamHandler::WriteListenerTranslation(wxDataOutputStream& out)
{
    const float* x = nullptr;
    const float* y = nullptr;
    int count = 0;
    if (IEngineMotion* engine = GetEngineMotion())
        engine->GetListenerTranslationData(&x, &y, &count);
    WriteTranslation(out, x, y, count, defaultListenerX_, defaultListenerY_);
}

void MotionStreamHandler::WriteSourceTranslation(wxDataOutputStream& out, int source, int channel)
{
    const float* x = nullptr;
    const float* y = nullptr;
    int count = 0;
    if (IEngineMotion* engine = GetEngineMotion())
        engine->GetSourceTranslationData(source, channel, &x, &y, &count);
    // The default arrays have two elements, so the channel is tested before it is used as an
    // index; channel 2 and up get (0.5, 0.25).
    WriteTranslation(out, x, y, count, channel < 2 ? defaultSourceX_[channel] : FurtherChannelX,
                     channel < 2 ? defaultSourceY_[channel] : FurtherChannelY);
}

void MotionStreamHandler::WriteTranslation(wxDataOutputStream& out, const float* x, const float* y, int count,
                                           float defaultX, float defaultY)
{
    // If either axis is missing both are replaced, which keeps x and y equally long. The pointers
    // then refer to this function's own parameters, which last until the writes below are done.
    if (x == nullptr || y == nullptr || count <= 0) {
        x = &defaultX;
        y = &defaultY;
        count = 1;
    }
    out.Write32(static_cast<wxUint32>(count));
    // The axes are not interleaved: Read finds the first y at x + count.
    WriteValues(out, x, count);
    WriteValues(out, y, count);
}

// ---- Reading ----

std::wstring MotionStreamHandler::ReadEntry(const std::wstring& name, API::IStreamContainer& container,
                                            Samples& samples)
{
    // Clears what an earlier entry may have left in a reused object; ReadSamples appends to the
    // values and counts on finding them empty.
    samples = Samples();
    int perSample = 2;
    if (name == L"listrotate.htbin") {
        samples.kind = Samples::Kind::ListenerRotation;
        perSample = 1;
    } else if (name == L"listtrans.xybin") {
        samples.kind = Samples::Kind::ListenerTranslation;
    } else if (ParseSourceName(name, samples.source, samples.channel)) {
        samples.kind = Samples::Kind::SourceTranslation;
    } else {
        // Nothing would read it: it would be lost unseen.
        return L"it holds " + Helpers::LogQuoted(L"motion/" + name) + L", which is no part of an Echoverse";
    }
    const std::wstring entry = Helpers::LogQuoted(L"motion/" + name);
    // ReadSamples sets the count before it checks anything, so the TooLong text can state it.
    // After Damaged the values may hold only part of the samples.
    switch (ReadSamples(container, perSample, samples.values, samples.count)) {
    case Reading::Whole:
        return std::wstring();
    case Reading::TooLong:
        return L"its entry " + entry + L" holds " + std::to_wstring(samples.count) + L" samples, more than the " +
               std::to_wstring(MaxMotionSamples) + L" the engine holds";
    case Reading::Damaged:
        break;
    }
    return L"its entry " + entry + L" holds no whole motion (damaged or cut)";
}

void* MotionStreamHandler::Read(const std::wstring& name, API::IStreamContainer& container)
{
    Samples samples;
    const std::wstring wrong = ReadEntry(name, container, samples);
    if (!wrong.empty())
        throw Exception(wrong);
    IEngineMotion* engine = GetEngineMotion();
    // The entry has been checked by now even when there is no engine to take it. N = 0 is whole,
    // but nothing is loaded for it.
    if (engine == nullptr || samples.count == 0)
        return nullptr;
    // A whole entry has at most MaxMotionSamples samples, so the count is already bounded when it
    // is narrowed.
    const int count = static_cast<int>(samples.count);
    // With a count of 3 the values are x0 x1 x2 y0 y1 y2, and x + 3 points at y0. The pointers
    // refer to the local samples, which end with this call.
    float* x = samples.values.data();
    switch (samples.kind) {
    case Samples::Kind::ListenerRotation:
        Helpers::CoreLog::LogTrace(L"ReadListenerRotation: " + name);
        engine->LoadListenerRotationData(x, count);
        break;
    case Samples::Kind::ListenerTranslation:
        Helpers::CoreLog::LogTrace(L"ReadListenerTranslation: " + name);
        engine->LoadListenerTranslationData(x, x + count, count);
        break;
    case Samples::Kind::SourceTranslation:
        Helpers::CoreLog::LogTrace(L"ReadSourceTranslation: " + Helpers::LogQuoted(name));
        engine->LoadSourceTranslationData(samples.source, samples.channel, x, x + count, count);
        break;
    case Samples::Kind::None:
        break;
    }
    return nullptr;
}

MotionStreamHandler::Reading MotionStreamHandler::ReadSamples(API::IStreamContainer& container, int perSample,
                                                              std::vector<float>& values, std::uint32_t& count)
{
    wxInputStream* raw = container.GetInputStream();
    wxDataInputStream* in = container.GetDataInputStream();
    count = in->Read32();
    // Read32 has no failure result of its own, so the number of bytes last read from the
    // underlying stream tells whether N was there.
    if (raw->LastRead() != 4)
        return Reading::Damaged;
    // N must fill the entry's stated size exactly before anything is read for it.
    const std::uint64_t needed = 4 + static_cast<std::uint64_t>(perSample) * 4 * count;
    // Three samples of two values need 4 + 2 * 4 * 3 = 28 bytes. The sum is made in 64 bits
    // because the largest N would need 34359738364, beyond 32 bits. A negative length means the
    // size is unknown and must be caught before the cast makes it a huge number.
    const wxFileOffset size = raw->GetLength();
    if (size < 0 || needed != static_cast<std::uint64_t>(size))
        return Reading::Damaged;
    // Tested after the size, so a garbled N that does not match the entry counts as damage, and
    // TooLong is kept for entries whose stated size agrees with N.
    if (count > MaxMotionSamples)
        return Reading::TooLong;
    // N is bounded by the limit: room for every sample is made once, so the
    // samples are held once while read.
    const std::uint64_t total = static_cast<std::uint64_t>(perSample) * count;
    values.reserve(static_cast<std::size_t>(total));
    std::vector<wxUint32> chunk;
    while (values.size() < total) {
        // A total of 10000 values is read as 4096, 4096 and 1808. The loop condition makes each
        // piece at least 1, so every pass either advances or returns.
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkValues, total - values.size()));
        chunk.resize(piece);
        in->Read32(chunk.data(), piece);
        if (raw->LastRead() != piece * 4)
            return Reading::Damaged;
        // The values are read as integers so that the data stream settles the byte order; memcpy
        // then takes over the bits unchanged, without the aliasing trouble of a pointer cast.
        // 0x3F000000 becomes 0.5f.
        for (const wxUint32 bits : chunk) {
            float value;
            static_assert(sizeof value == sizeof bits, "floats are 32 bits");
            std::memcpy(&value, &bits, sizeof value);
            values.push_back(value);
        }
    }
    // The entry ends here; reading on lets the container check what it holds.
    char probe;
    raw->Read(&probe, 1);
    // No byte and no read error is the only good end; a further byte or a failure reported by the
    // stream makes the entry damaged, although all its samples were read.
    return raw->LastRead() == 0 && raw->GetLastError() != wxSTREAM_READ_ERROR ? Reading::Whole : Reading::Damaged;
}

}  // namespace IO
}  // namespace Sonvia
