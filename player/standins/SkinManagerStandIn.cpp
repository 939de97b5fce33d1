#include "SkinManagerStandIn.h"

#include "errors/SkinException.h"
#include "services/LogManager.h"

namespace Sonvia::StandIns {

bool SkinManagerStandIn::ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&)
{
    return false;
}

bool SkinManagerStandIn::ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>&)
{
    Services::LogManager::GetInstance()->LogDebug(L"Echoverse Manager: \"" + command + L"\" is not available yet.");
    return false;
}

void SkinManagerStandIn::LoadSkin(const std::wstring& path, bool, bool)
{
    throw Services::SkinException(L"Echoverse Manager: packages cannot be loaded yet (" + path + L").", 0);
}

}  // namespace Sonvia::StandIns
