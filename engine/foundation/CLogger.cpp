/*
 * Fans a message out to the sinks whose minimum level it reaches. Sinks are kept in the order they
 * were added, and a saved level for the logger's id replaces a sink's own on joining.
 */
#include "CLogger.h"

#include "CLogManager.h"

#include <algorithm>

CLogger::CLogger(int id, std::wstring name) : mId(id), mName(std::move(name)) {}

bool CLogger::AddAppender(IAppender* appender)
{
    LogLevel preset;
    if (CLogManager::Instance()->GetSavedLogLevel(mId, preset))
        appender->SetLogLevel(preset);
    // The shared_ptr takes ownership, so the caller must not delete the sink.
    mAppenders.emplace_back(appender);
    return true;
}

void CLogger::SetLogLevel(LogLevel level)
{
    for (auto& appender : mAppenders)
        appender->SetLogLevel(level);
}

LogLevel CLogger::GetLogLevel()
{
    return mAppenders.empty() ? 7 : mAppenders.front()->GetLogLevel();
}

LogLevel CLogger::GetLowestLevel() const
{
    // Sinks at 4 and 2 give 2, the cheapest test before a message is built.
    LogLevel lowest = 7;
    for (const auto& appender : mAppenders)
        lowest = std::min(lowest, appender->GetLogLevel());
    return lowest;
}

void CLogger::DoAppender(LogLevel level, const std::wstring& text)
{
    for (auto& appender : mAppenders) {
        if (level >= appender->GetLogLevel())
            appender->DoAppender(level, text);
    }
}
