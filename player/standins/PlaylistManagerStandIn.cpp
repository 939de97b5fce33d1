/*
 * Turns playlist requests down without failing the caller. Named-parameter commands and PlayFile
 * leave a debug line in the log; the form with an argument list refuses silently. AddLocations
 * gives the same answer for an empty list as for a full one.
 */
#include "PlaylistManagerStandIn.h"

#include "services/LogManager.h"

namespace Sonvia::StandIns {

bool PlaylistManagerStandIn::ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&)
{
    return false;
}

bool PlaylistManagerStandIn::ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>&)
{
    Services::LogManager::GetInstance()->LogDebug(L"Queue Manager: \"" + command + L"\" is not available yet.");
    return false;
}

void PlaylistManagerStandIn::PlayFile(const std::wstring& location, int, int)
{
    Services::LogManager::GetInstance()->LogDebug(L"Queue Manager: " + location + L" cannot be played yet.");
}

int PlaylistManagerStandIn::AddLocations(int, const std::vector<std::wstring>&, int)
{
    return -1;
}

}  // namespace Sonvia::StandIns
