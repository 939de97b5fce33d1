#pragma once

#include "RoomLog.h"

// The room model's log lines go to the module's engine log: errors through
// KDX_Error, the rest through KDX_Log.
sonvia::room::RoomLog MakeEngineRoomLog(int moduleId);

// The lowest level that the module's engine log writes (1 trace .. 4
// warning), or the error level when it writes none of those.
int LowestLoggedLevel(int moduleId);
