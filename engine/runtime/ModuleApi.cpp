/*
 * Gives modules their way into the engine through plain functions. Most calls are passed on to the
 * director's objects, the log or the thread library. The parameter calls go through the parameter
 * manager, and a kova exception thrown there is written to the log and handed to the module as a
 * KDX error code.
 */
#include "KdxApi.h"

#include "CDirector.h"
#include "CLogManager.h"
#include "CParameterManager.h"
#include "FormatText.h"
#include "IConfiguration.h"
#include "KovaErrors.h"
#include "KovaLog.h"
#include "KovaThread.h"

#include <cstdarg>
#include <stdexcept>

namespace {

// Throws when the engine is not running, so the callers report it as an error.
CParameterManager* parameters()
{
    CParameterManager* manager = CDirector::GetInstance()->GetParameterManager();
    if (manager == nullptr)
        throw std::runtime_error("engine not running");
    return manager;
}

}  // namespace

// Both numbers are ignored, so no module is turned away because of its version.
bool KDX_CheckVersion(int, int)
{
    return true;
}

// The pointer is both stored in the argument and returned, so a caller can use either.
ITransportControls* KDX_GetTransportControls(ITransportControls*& controls)
{
    controls = CDirector::GetInstance()->GetTransportControls();
    return controls;
}

IAudioStream* KDX_GetAudioStreamInfo(IAudioStream*& stream)
{
    stream = CDirector::GetInstance()->GetAudioStream();
    return stream;
}

// The same level is reported for every module; whether a message really gets through is decided in
// KDX_LogPasses and the log itself.
int KDX_GetLogLevel(int)
{
    return 7;
}

bool KDX_LogPasses(int mid, int level)
{
    // Only levels 1 to 4 can be written by KDX_Log, so level 5 gives false without asking the log.
    // Errors go through KDX_Error instead.
    return level >= 1 && level <= 4 && kova::log::Passes(mid, level);
}

IMutex* KDX_CreateMutex()
{
    return kova::thread::CreateMutex();
}

ICondition* KDX_CreateCondition(IMutex* mutex)
{
    return kova::thread::CreateCondition(mutex);
}

IThread* KDX_CreateThread(void* (*function)(void*), void* argument)
{
    return kova::thread::CreateThread(function, argument);
}

// The text is formatted before the level is looked at, so a message with a level outside 1 to 4
// costs the formatting and is then dropped.
void KDX_Log(int mid, int level, const wchar_t* format, ...)
{
    std::wstring text;
    va_list arguments;
    va_start(arguments, format);
    // The arguments must match the format, as with any variadic call; the compiler does not
    // convert them to the types the format expects.
    FormatText(arguments, format, text);
    va_end(arguments);
    switch (level) {
    case 1: kova::log::ModuleTrace(mid, text); break;
    case 2: kova::log::ModuleDebug(mid, text); break;
    case 3: kova::log::ModuleInfo(mid, text); break;
    case 4: kova::log::ModuleWarning(mid, text); break;
    default: break;
    }
}

void KDX_Error(int mid, const wchar_t* format, ...)
{
    std::wstring text;
    va_list arguments;
    va_start(arguments, format);
    FormatText(arguments, format, text);
    va_end(arguments);
    kova::log::ModuleError(mid, text);
}

// Without a configuration the argument is left untouched, so the caller should give it a usable
// value beforehand.
void KDX_GetKovaPaths(EnginePaths& paths)
{
    if (IConfiguration* configuration = CDirector::GetInstance()->GetConfiguration())
        paths = configuration->GetPaths();
}

// The module sees only the code; the reason for a failure is in the log.
int KDX_CreateStringParameter(int mid, const std::wstring& name, IParameterUpdate* observer, IParameter*& parameter)
{
    try {
        return parameters()->CreateStringParameter(mid, name, observer, parameter);
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
        return KDX_PARAMETER_NOT_CREATED;
    }
}

int KDX_CreateFloatParameter(int mid, const std::wstring& name, IParameterUpdate* observer, IParameter*& parameter)
{
    try {
        return parameters()->CreateFloatParameter(mid, name, observer, parameter);
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
        return KDX_PARAMETER_NOT_CREATED;
    }
}

// Shared by the float and the text version of KDX_CreateParameter; the type of the value selects
// the manager's overload. The manager gets the same last two arguments each time.
template <typename Default>
static int createParameter(int mid, const std::wstring& name, const Default& value, IParameterUpdate* observer,
                           IParameter*& parameter)
{
    try {
        return parameters()->CreateParameter(mid, name, value, observer, parameter, 0, true);
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
        return KDX_PARAMETER_NOT_CREATED;
    } catch (...) {
        // This also takes the std::runtime_error that parameters() throws while no engine is
        // running, so a module then gets KDX_UNKNOWN_ERROR rather than KDX_PARAMETER_NOT_CREATED.
        kova::log::Error(L"An unknown error occurred in call to CreateParameter, MID=" + std::to_wstring(mid) +
                         L", Parameter Name=" + name);
        return KDX_UNKNOWN_ERROR;
    }
}

// The trailing bool has no effect: it is not handed on to createParameter.
int KDX_CreateParameter(int mid, const std::wstring& name, float value, IParameterUpdate* observer,
                        IParameter*& parameter, bool)
{
    return createParameter(mid, name, value, observer, parameter);
}

int KDX_CreateParameter(int mid, const std::wstring& name, const std::wstring& value, IParameterUpdate* observer,
                        IParameter*& parameter, bool)
{
    return createParameter(mid, name, value, observer, parameter);
}

// Looks up an existing parameter by ID instead of creating one by name. A kova exception becomes
// KDX_PARAMETER_NOT_FOUND, and anything else, an engine that is not running included, becomes
// KDX_UNKNOWN_ERROR.
int KDX_GetParameter(int mid, int id, IParameterUpdate* observer, IParameter*& parameter)
{
    try {
        return parameters()->GetSystemParameter(mid, id, observer, parameter);
    } catch (kova::error::IKovaException& e) {
        kova::log::Error(e.GetMessage());
        return KDX_PARAMETER_NOT_FOUND;
    } catch (...) {
        kova::log::Error(L"An unknown error occurred in call to GetParameter, MID=" + std::to_wstring(mid) +
                         L", Parameter ID=" + std::to_wstring(id));
        return KDX_UNKNOWN_ERROR;
    }
}
