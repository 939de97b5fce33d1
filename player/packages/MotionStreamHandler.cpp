#include "MotionStreamHandler.h"

#include "EngineMotion.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "errors/Exception.h"

#include <wx/datstrm.h>
#include <wx/stream.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace Sonvia {
namespace IO {

namespace {

// Channels above 1 have no default of their own: the middle of the front.
constexpr float FurtherChannelX = 0.5f;
constexpr float FurtherChannelY = 0.25f;
constexpr std::size_t ChunkValues = 4096;

std::wstring SourceEntryName(int source, int channel)
{
    return L"file" + std::to_wstring(source) + L"chan" + std::to_wstring(channel) + L"trans.xybin";
}

void WriteValues(wxDataOutputStream& out, const std::vector<float>& values)
{
    for (const float value : values)
        out.WriteFloat(value);
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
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
    // The engine's block is valid only until its next call: copied at once.
    const std::vector<float> rotation =
        data != nullptr && count > 0 ? std::vector<float>(data, data + count) : std::vector<float>{defaultRotation_};
    out.Write32(static_cast<wxUint32>(rotation.size()));
    WriteValues(out, rotation);
}

void MotionStreamHandler::WriteListenerTranslation(wxDataOutputStream& out)
{
    const float* x = nullptr;
    const float* y = nullptr;
    int count = 0;
    if (IEngineMotion* engine = GetEngineMotion())
        engine->GetListenerTranslationData(&x, &y, &count);
    const bool recorded = x != nullptr && y != nullptr && count > 0;
    const std::vector<float> xs = recorded ? std::vector<float>(x, x + count) : std::vector<float>{defaultListenerX_};
    const std::vector<float> ys = recorded ? std::vector<float>(y, y + count) : std::vector<float>{defaultListenerY_};
    out.Write32(static_cast<wxUint32>(xs.size()));
    WriteValues(out, xs);
    WriteValues(out, ys);
}

void MotionStreamHandler::WriteSourceTranslation(wxDataOutputStream& out, int source, int channel)
{
    const float* x = nullptr;
    const float* y = nullptr;
    int count = 0;
    if (IEngineMotion* engine = GetEngineMotion())
        engine->GetSourceTranslationData(source, channel, &x, &y, &count);
    const bool recorded = x != nullptr && y != nullptr && count > 0;
    const float defaultX = channel < 2 ? defaultSourceX_[channel] : FurtherChannelX;
    const float defaultY = channel < 2 ? defaultSourceY_[channel] : FurtherChannelY;
    const std::vector<float> xs = recorded ? std::vector<float>(x, x + count) : std::vector<float>{defaultX};
    const std::vector<float> ys = recorded ? std::vector<float>(y, y + count) : std::vector<float>{defaultY};
    out.Write32(static_cast<wxUint32>(xs.size()));
    WriteValues(out, xs);
    WriteValues(out, ys);
}

// ---- Reading ----

std::wstring MotionStreamHandler::ReadEntry(const std::wstring& name, API::IStreamContainer& container,
                                            Samples& samples)
{
    samples = Samples();
    int perSample = 2;
    if (name == L"listrotate.htbin") {
        samples.kind = Samples::Kind::ListenerRotation;
        perSample = 1;
    } else if (name == L"listtrans.xybin") {
        samples.kind = Samples::Kind::ListenerTranslation;
    } else if (name.compare(0, 4, L"file") == 0) {
        // One digit each for the source and the channel: the engine has at most three sources.
        if (name.size() < 10 || !IsDigit(name[4]) || !IsDigit(name[9]))
            return std::wstring();
        samples.kind = Samples::Kind::SourceTranslation;
        samples.source = name[4] - L'0';
        samples.channel = name[9] - L'0';
    } else {
        return std::wstring();
    }
    if (!ReadSamples(container, perSample, samples.values, samples.count))
        return L"its entry " + Helpers::LogQuoted(L"motion/" + name) + L" holds no whole motion (damaged or cut)";
    return std::wstring();
}

void* MotionStreamHandler::Read(const std::wstring& name, API::IStreamContainer& container)
{
    Samples samples;
    const std::wstring wrong = ReadEntry(name, container, samples);
    if (!wrong.empty())
        throw Exception(wrong);
    Load(name, samples);
    return nullptr;
}

void MotionStreamHandler::Load(const std::wstring& name, Samples& samples)
{
    IEngineMotion* engine = GetEngineMotion();
    if (engine == nullptr || samples.count == 0)
        return;
    const int count = static_cast<int>(samples.count);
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
}

// The samples of each motion entry in the order read, kept for the engine.
class MotionStreamHandler::Stage : public API::IStreamStage {
public:
    void Read(const std::wstring& name, API::IStreamContainer& container) override
    {
        Samples samples;
        const std::wstring wrong = ReadEntry(name, container, samples);
        if (!wrong.empty())
            throw Exception(wrong);
        if (samples.kind != Samples::Kind::None && samples.count > 0)
            entries.emplace_back(name, std::move(samples));
    }

    std::vector<std::pair<std::wstring, Samples>> entries;
};

std::unique_ptr<API::IStreamStage> MotionStreamHandler::NewStage()
{
    return std::make_unique<Stage>();
}

void MotionStreamHandler::ApplyStage(API::IStreamStage& stage)
{
    for (auto& [name, samples] : static_cast<Stage&>(stage).entries)
        Load(name, samples);
}

bool MotionStreamHandler::ReadSamples(API::IStreamContainer& container, int perSample, std::vector<float>& values,
                                      std::uint32_t& count)
{
    wxInputStream* raw = container.GetInputStream();
    wxDataInputStream* in = container.GetDataInputStream();
    count = in->Read32();
    if (raw->LastRead() != 4 || count > INT_MAX)
        return false;
    // N must fill the entry's stated size exactly before anything is read for it.
    const std::uint64_t needed = 4 + static_cast<std::uint64_t>(perSample) * 4 * count;
    const wxFileOffset size = raw->GetLength();
    if (size < 0 || needed != static_cast<std::uint64_t>(size))
        return false;
    const std::uint64_t total = static_cast<std::uint64_t>(perSample) * count;
    std::vector<wxUint32> chunk;
    while (values.size() < total) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkValues, total - values.size()));
        chunk.resize(piece);
        in->Read32(chunk.data(), piece);
        if (raw->LastRead() != piece * 4)
            return false;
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
    return raw->LastRead() == 0 && raw->GetLastError() != wxSTREAM_READ_ERROR;
}

}  // namespace IO
}  // namespace Sonvia
