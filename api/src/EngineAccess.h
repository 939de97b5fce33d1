#pragma once

// What every SNV_ function shares: the connected engine, short forms of the
// parameter editor calls, and the rule that only the engine's own exceptions
// reach the caller.
#include "SonviaAPI.h"

#include "IParameterEditor.h"
#include "ITransportControls.h"
#include "KovaErrors.h"

#include <string>
#include <vector>

namespace sonvia {
namespace api {

constexpr int kRefused = 1;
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

// Runs the body of an SNV_ function. The engine's parameter errors go on to
// the caller, as the flat API promises; anything else (an allocation failure,
// a standard library error) becomes status 31 instead of unwinding through C.
template <typename Body>
int Guarded(const char* function, Body&& body)
{
    try {
        return body();
    } catch (const kova::error::IKovaException&) {
        throw;
    } catch (const kova::error::general&) {
        throw;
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

int ReadValue(int id, int item, float& value);
// Float item truncated toward zero.
int ReadInt(int id, int item, int& value);
// Flag: true when the item is not zero.
int ReadFlag(int id, int item, bool& flag);
// The item's lists; an item without one reads as empty.
int ReadValueList(int id, int item, const std::vector<float>*& values);
int ReadTextList(int id, int item, const std::vector<std::wstring>*& texts);

inline float Flag(bool on)
{
    return on ? 1.0f : 0.0f;
}

}  // namespace api
}  // namespace sonvia
