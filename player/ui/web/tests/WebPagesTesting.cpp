#include "WebPagesTesting.h"

#include "LibraryViewsTesting.h"

#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/TaskManager.h"
#include "settings/PropertyCollection.h"
#include "settings/PropertyMap.h"

namespace Sonvia::Testing {
namespace {

PropertyMap* Section()
{
    return CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings");
}

}  // namespace

RecordingHomeTask& RecordingHomeTask::Get()
{
    static RecordingHomeTask* task = nullptr;
    if (task == nullptr) {
        task = new RecordingHomeTask();
        CoreImp::Get().GetTaskManager()->AddTask(task);
        // The task service goes with the shared world; a new world gets a new task.
        ViewsWorld::Get().AtEnd([] {
            delete task;
            task = nullptr;
        });
    }
    return *task;
}

AppSettings::AppSettings(std::initializer_list<std::pair<const wchar_t*, std::wstring>> values)
{
    for (const auto& [key, value] : values)
        Set(key, value);
}

AppSettings::~AppSettings()
{
    for (const auto& [key, value] : mOld)
        Section()->Set(key, value);
}

void AppSettings::Set(const wchar_t* key, const std::wstring& value)
{
    if (mOld.find(key) == mOld.end())
        mOld[key] = Section()->Get(key);
    Section()->Set(key, value);
}

}  // namespace Sonvia::Testing
