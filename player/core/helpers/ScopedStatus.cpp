#include "helpers/ScopedStatus.h"

#include "core/CoreImp.h"
#include "services/StatusManager.h"

namespace Sonvia::Helpers {

ScopedStatus::ScopedStatus(const wchar_t* text)
    : ScopedStatus(CoreImp::Get().GetStatusManager(), text != nullptr ? text : L"")
{
}

ScopedStatus::ScopedStatus(Services::StatusManager* manager, const std::wstring& text) : mManager(manager)
{
    if (mManager != nullptr)
        mIndex = mManager->PushStatus(text);
}

ScopedStatus::~ScopedStatus()
{
    if (mManager != nullptr)
        mManager->ClearStatus(mIndex);
}

}  // namespace Sonvia::Helpers
