#pragma once

// What every SNV_ function shares: the connected engine, short forms of the
// parameter editor calls, and the rule that no exception reaches the caller.
#include "SonviaAPI.h"

#include "IParameterEditor.h"
#include "ITransportControls.h"
#include "KovaErrors.h"

#include <string>
#include <vector>

namespace sonvia {
namespace api {

constexpr int kRefused = 1;
constexpr int kEngineError = 27;
constexpr int kUnexpectedError = 31;

inline bool Connected()
{
    return pEngine != nullptr;
}

IParameterEditor& Editor();
ITransportControls& Transport();
IAudioStream& Stream();

// Logs an exception that is not the engine's and gives the status for it.
int ReportUnexpected(const char* function) noexcept;
// Logs an engine exception as an error (so it becomes the last error) and
// gives the status for it.
int ReportEngineError(kova::error::IKovaException& error) noexcept;
int ReportEngineError(const kova::error::general& error) noexcept;

// Runs the body of an SNV_ function. No exception reaches the caller through
// C: an engine error (an id or item the engine does not hold yet) becomes
// status 27 with its message as the last error, anything else (an allocation
// failure, a standard library error) status 31.
template <typename Body>
int Guarded(const char* function, Body&& body)
{
    try {
        return body();
    } catch (kova::error::IKovaException& error) {
        return ReportEngineError(error);
    } catch (const kova::error::general& error) {
        return ReportEngineError(error);
    } catch (...) {
        return ReportUnexpected(function);
    }
}

// Toward zero, saturating at the ends of int.
int TruncateToInt(float value);

// Queued change (the parameter update thread applies it later).
int Queue(int id, float value, int item, bool force = false);
int QueueText(int id, const wchar_t* text, int item);
// Change applied on the calling thread; the owning modules' result.
int Apply(int id, float value, int item, bool force = false);
int ApplyText(int id, const wchar_t* text, int item);
// A whole list moved into the item at once (the vector is left empty).
int ApplyValueList(int id, std::vector<float>&& values, int item);

int ReadValue(int id, int item, float& value);
// Float item truncated toward zero.
int ReadInt(int id, int item, int& value);
// Flag: true when the item is not zero.
int ReadFlag(int id, int item, bool& flag);
// The item's lists; an item without one reads as empty.
int ReadValueList(int id, int item, const std::vector<float>*& values);
// The item's own values, no copy: valid until the item next changes. An item
// without values gives null and 0.
int ReadValuesInPlace(int id, int item, const float*& values, int& count);
int ReadTextList(int id, int item, const std::vector<std::wstring>*& texts);

inline float Flag(bool on)
{
    return on ? 1.0f : 0.0f;
}

}  // namespace api
}  // namespace sonvia
