// The Echoverse manager's command group "ev", which web pages, the scene
// movie and "sns://" links reach: whatever they ask, the package comes only
// from a fetch into the skins folder, and nothing here deletes a file.
#include "SkinManager.h"

#include "SkinLocations.h"
#include "SkinManagerHost.h"

#include "core/CoreImp.h"
#include "helpers/LogText.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"

#include <memory>

namespace Sonvia::Services {

namespace {

std::wstring Parameter(const std::map<std::wstring, std::wstring>& parameters, const wchar_t* key)
{
    const auto found = parameters.find(key);
    return found != parameters.end() ? found->second : std::wstring();
}

}  // namespace

bool SkinManager::ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&)
{
    return false;
}

bool SkinManager::ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters)
{
    if (command != L"load")
        return false;

    const std::wstring stream = Parameter(parameters, L"stream");
    const std::wstring referrer = Parameter(parameters, L"referrer");
    const std::wstring address = Parameter(parameters, L"baseUrl");
    const bool playWhenIdle = Parameter(parameters, PlayWhenIdleKey) == L"1";

    // Local files are opened only from the program's own interface.
    if (!IO::SkinLocations::IsWebAddress(address)) {
        LogManager::GetInstance()->LogError(L"Echoverse Manager: \"load\" refused " + Helpers::LogQuoted(address) +
                                            L": only http, https and ftp addresses are downloaded.");
        if (StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowMessage(L"Failed to Load Echoverse: " + Helpers::LogLine(address));
        if (playWhenIdle)
            mHost.PlayCurrentEntryWhenIdle();
        return true;
    }

    // A choice of its own: it loads once in only when nothing was chosen
    // after it.
    const PlayChoices::Echoverse asked = AskEchoverse();
    auto failed = std::make_shared<bool>(false);
    const std::wstring target =
        mHost.FetchSkin(address, referrer, [this, address, stream, playWhenIdle, asked, failed](
                                               const Helpers::FetchedFile& fetched) {
            if (!IO::SkinLocations::IsFile(fetched.path)) {
                *failed = true;
                const std::wstring text = fetched.failure.empty()
                                              ? L"Failed to Load Echoverse: " + Helpers::LogLine(address)
                                              : fetched.failure;
                if (StatusManager* status = CoreImp::Get().GetStatusManager())
                    status->ShowMessage(text);
            } else if (mHost.TakeEchoverse(asked)) {
                // What plays when nothing does plays once the Echoverse is in.
                LoadFetched(fetched.path, true, stream.empty(), [this, playWhenIdle, asked](bool) {
                    if (playWhenIdle && mHost.TakeChoice(asked.choice))
                        mHost.PlayCurrentEntryWhenIdle();
                });
                return;
            }
            if (playWhenIdle && mHost.TakeChoice(asked.choice))
                mHost.PlayCurrentEntryWhenIdle();
        });
    if (!target.empty() && !*failed)
        parameters[L"returnValue"] = target;
    return true;
}

}  // namespace Sonvia::Services
