#include "EngineEntryPoints.h"

#include "CDirector.h"
#include "CErrorManager.h"
#include "CParameterManager.h"
#include "DefaultGraph.h"
#include "KovaLog.h"

#include <chrono>

namespace {
CDirector* pDirector = nullptr;
bool gConnected = false;  // pDirector came from a successful connect
// Far beyond what the graph's own values take; only a module handler that
// hangs would reach it.
constexpr std::chrono::seconds kPinnedValuesLimit{30};
}  // namespace

extern "C" int ConnectToAudioEngine(IAudioEngine** engine, const EnginePaths* paths)
{
    if (engine == nullptr || paths == nullptr)
        return 31;
    *engine = nullptr;
    if (pDirector != nullptr) {
        // A failed engine stays in place, so its last error stays readable,
        // until the caller disconnects.
        *engine = pDirector;
        return gConnected ? 0 : 1;
    }
    try {
        // What was logged while no engine ran belongs to none: a new engine
        // starts without a last error.
        CErrorManager::Instance()->SetLastErrorText(std::wstring());
        pDirector = CDirector::GetInstance();
        const int result = pDirector->Initialize(*paths);
        *engine = pDirector;
        gConnected = result == 0;
        return result == 0 ? 0 : 1;
    } catch (...) {
        kova::log::Error(L"An unknown error occurred while connecting to the engine.");
        *engine = pDirector;
        return 31;
    }
}

extern "C" int DisconnectFromAudioEngine()
{
    if (pDirector == nullptr)
        return 0;
    try {
        const int result = CDirector::Destroy();
        pDirector = nullptr;
        gConnected = false;
        return result == 0 ? 0 : 31;
    } catch (...) {
        kova::log::Error(L"An unknown error occurred while disconnecting from the engine.");
        return 31;
    }
}

extern "C" int LoadConfiguration()
{
    if (pDirector == nullptr)
        return 0;
    // An engine that failed to initialise has no graph builder to build with.
    if (!gConnected)
        return 1;
    const int result = BuildDefaultGraph(pDirector);
    // The pinned values travel as queued changes (and the items they add as
    // more): the caller gets the graph only once the modules hold them, so
    // nothing it sets now is overwritten by a late configured value.
    if (!pDirector->GetParameterManager()->WaitUntilDelivered(kPinnedValuesLimit))
        kova::log::Warning(L"The configured parameter values had not all reached the modules after 30 s.");
    return result;
}

extern "C" void WriteToLog(int level, const wchar_t* text)
{
    if (text == nullptr)
        return;
    switch (level) {
    case 1: kova::log::Trace(text); break;
    case 2: kova::log::Debug(text); break;
    case 3: kova::log::Info(text); break;
    case 4: kova::log::Warning(text); break;
    case 5: kova::log::Error(text); break;
    case 6: kova::log::Fatal(text); break;
    default: break;
    }
}
