/*
 * Holds the engine pointer and the small helpers through which the flat API reaches parameters,
 * transport and stream. Editor, Transport and Stream follow pEngine unchecked, so callers test the
 * connection first. The Queue helpers hand a change over without waiting, the Apply helpers use
 * the engine's waiting calls, and the Read helpers return the engine's status beside the value.
 * The Report functions log an exception and turn it into a status code.
 */
#include "EngineAccess.h"

#include "EngineEntryPoints.h"
#include "TextConversions.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

// Set through SNV_Connect and put back to null by SNV_Disconnect, even when disconnecting fails.
IAudioEngine* pEngine = nullptr;

namespace sonvia {
namespace api {

IParameterEditor& Editor()
{
    return *pEngine->GetParameterEditor();
}

ITransportControls& Transport()
{
    return *pEngine->GetTransportControls();
}

IAudioStream& Stream()
{
    return *pEngine->GetAudioStream();
}

// Call it only inside a catch block: the bare throw below raises the current exception again to
// get at its text, and with none active the program would terminate.
int ReportUnexpected(const char* function) noexcept
{
    try {
        std::wstring text = L"An unexpected error occurred in " + Utf8ToUtf16(function, -1);
        try {
            throw;
        } catch (const std::exception& error) {
            text += L": " + Utf8ToUtf16(error.what(), -1);
        } catch (...) {
        }
        WriteToLog(5, text.c_str());
    } catch (...) {
        // Nothing more can be said when even the message cannot be made.
    }
    return kUnexpectedError;
}

int ReportEngineError(kova::error::IKovaException& error) noexcept
{
    try {
        WriteToLog(5, error.GetMessage().c_str());
    } catch (...) {
        // The status still tells the caller.
    }
    return kEngineError;
}

int ReportEngineError(const kova::error::general& error) noexcept
{
    try {
        WriteToLog(5, error.mMessage.c_str());
    } catch (...) {
    }
    return kEngineError;
}

int TruncateToInt(float value)
{
    // Values far outside int (or NaN) would make the plain cast undefined.
    if (std::isnan(value))
        return 0;
    // The largest int becomes 2147483648 as a float, one too many, hence >= and not >. The next
    // float below, 2147483520, fits.
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int Queue(int id, float value, int item, bool force)
{
    return Editor().SetParameterValue(id, value, item, force);
}

int QueueText(int id, const wchar_t* text, int item)
{
    return Editor().SetParameterString(id, text, item, false);
}

int Apply(int id, float value, int item, bool force)
{
    return Editor().SetParameterValueAndWait(id, value, item, force);
}

int ApplyText(int id, const wchar_t* text, int item)
{
    return Editor().SetParameterStringAndWait(id, text, item, false);
}

// The caller gives its vector up and should not count on its contents afterwards.
int ApplyValueList(int id, std::vector<float>&& values, int item)
{
    return Editor().SetParameterValueVectorAndWait(id, std::move(values), item);
}

int ReadValue(int id, int item, float& value)
{
    return Editor().GetParameterValue(id, value, item);
}

// On a failed read the caller's value stays as it was.
int ReadInt(int id, int item, int& value)
{
    float read = 0.0f;
    const int status = ReadValue(id, item, read);
    if (status == 0)
        value = TruncateToInt(read);
    return status;
}

int ReadFlag(int id, int item, bool& flag)
{
    float read = 0.0f;
    const int status = ReadValue(id, item, read);
    if (status == 0)
        flag = read != 0.0f;
    return status;
}

// The list is never null, even after a failure, and belongs to the engine or is the shared empty
// one, so callers must not free it.
int ReadValueList(int id, int item, const std::vector<float>*& values)
{
    static const std::vector<float> kNone;
    values = nullptr;
    const int status = Editor().GetParameterValueVector(id, values, item);
    if (values == nullptr)
        values = &kNone;
    return status;
}

// Unlike the list readers, this may hand out a null pointer, with count 0, and it overwrites both
// outputs even on failure.
int ReadValuesInPlace(int id, int item, const float*& values, int& count)
{
    const float* held = nullptr;
    std::size_t length = 0;
    const int status = Editor().GetParameterValues(id, held, length, item);
    values = held;
    count = static_cast<int>(std::min<std::size_t>(length, std::numeric_limits<int>::max()));
    return status;
}

int ReadTextList(int id, int item, const std::vector<std::wstring>*& texts)
{
    static const std::vector<std::wstring> kNone;
    texts = nullptr;
    const int status = Editor().GetParameterStringVector(id, texts, item);
    if (texts == nullptr)
        texts = &kNone;
    return status;
}

}  // namespace api
}  // namespace sonvia
