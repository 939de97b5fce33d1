/*
 * Connects the room model's log to the engine's, with a threshold found by probing the engine's
 * levels from the lowest up.
 */
#include "EngineRoomLog.h"

#include "KdxApi.h"

using sonvia::room::RoomLog;

RoomLog MakeEngineRoomLog(int moduleId)
{
    auto hook = [](int lineModuleId, int level, const std::wstring& text) {
        // The text is passed as an argument, so a percent sign in it is not read as a format.
        if (level >= sonvia::room::kLogError)
            KDX_Error(lineModuleId, L"%s", text.c_str());
        else
            KDX_Log(lineModuleId, level, L"%s", text.c_str());
    };
    return RoomLog(hook, LowestLoggedLevel(moduleId));
}

int LowestLoggedLevel(int moduleId)
{
    for (int level = sonvia::room::kLogTrace; level < sonvia::room::kLogError; ++level) {
        if (KDX_LogPasses(moduleId, level))
            return level;
    }
    return sonvia::room::kLogError;
}
