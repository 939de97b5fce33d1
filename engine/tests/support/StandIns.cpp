/*
 * Copies a fixed list of libraries from the standins folder beside the running executable; a
 * missing source file makes the copy throw.
 */
#include "StandIns.h"

#include <algorithm>

void CopyStandIns(const EngineFolders& folders, std::initializer_list<std::string> except)
{
    for (const char* library : {"libPennat.so", "libOrvane.so", "libTrundel.so", "libReverb.so", "libEQ.so"}) {
        if (std::find(except.begin(), except.end(), library) == except.end())
            folders.CopyModule(EngineFolders::ExecutableFolder() + "/standins/" + library);
    }
}
