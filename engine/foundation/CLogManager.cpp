/*
 * Owns the loggers and routes messages to them by id. Loggers with an id live in mLoggers, client
 * loggers in mClients, and mSaved holds levels loaded ahead of time, which override a logger's own
 * when it is made. Lookups and writes take mTableMutex shared; changes to the tables take it
 * exclusively.
 */
#include "CLogManager.h"

#include "CFileAppender.h"

#include <mutex>

CLogManager* CLogManager::pInstance = nullptr;

namespace {
std::mutex gInstanceMutex;
}

CLogManager* CLogManager::Instance()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (pInstance == nullptr)
        pInstance = new CLogManager();
    return pInstance;
}

CLogManager::~CLogManager() = default;

CLogger* CLogManager::CreateLogger(int id, std::wstring name)
{
    CLogger* logger;
    {
        // The exclusive lock must end with this block, because GetSavedLogLevel below locks the
        // same non-recursive mutex.
        std::unique_lock<std::shared_mutex> lock(mTableMutex);
        auto found = mLoggers.find(id);
        if (found != mLoggers.end()) {
            logger = found->second;
        } else {
            logger = new CLogger(id, std::move(name));
            mLoggers[id] = logger;
        }
    }
    LogLevel preset;
    if (GetSavedLogLevel(id, preset))
        logger->SetLogLevel(preset);
    return logger;
}

ILogger* CLogManager::CreateLogger(const wchar_t* name, LogLevel level)
{
    const std::wstring loggerName = name != nullptr ? name : L"";
    auto* logger = new CLogger(-1, loggerName);
    // AddAppender looks up a saved level for id -1 under the shared lock, so this has to happen
    // before the exclusive lock.
    logger->AddAppender(new CFileAppender(level, loggerName));
    std::unique_lock<std::shared_mutex> lock(mTableMutex);
    mClients.push_back(logger);
    return logger;
}

int CLogManager::LoadLogger(int id, const std::wstring& name, LogLevel level)
{
    std::unique_lock<std::shared_mutex> lock(mTableMutex);
    // emplace keeps the first entry, so loading the same id again changes nothing.
    mSaved.emplace(id, SSavedLogger{name, level});
    return 0;
}

CLogger* CLogManager::GetLogger(int id)
{
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    auto found = mLoggers.find(id);
    return found != mLoggers.end() ? found->second : nullptr;
}

bool CLogManager::GetSavedLogLevel(int id, LogLevel& level)
{
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    auto found = mSaved.find(id);
    if (found == mSaved.end()) {
        // 7 lies above FATAL, which is 6, so none of the named levels reaches it.
        level = 7;
        return false;
    }
    level = found->second.level;
    return true;
}

int CLogManager::SetLogLevel(int id, LogLevel level)
{
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    auto found = mLoggers.find(id);
    if (found != mLoggers.end())
        found->second->SetLogLevel(level);
    return 0;
}

int CLogManager::SetAllLogLevels(LogLevel level)
{
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    for (auto& entry : mLoggers)
        entry.second->SetLogLevel(level);
    return 0;
}

void CLogManager::CloseLogger(int id)
{
    CLogger* logger = nullptr;
    {
        // The exclusive lock waits until running Write calls have left. Once the entry is erased
        // no lookup finds the logger, so it can be deleted outside the lock.
        std::unique_lock<std::shared_mutex> lock(mTableMutex);
        auto found = mLoggers.find(id);
        if (found == mLoggers.end())
            return;
        logger = found->second;
        mLoggers.erase(found);
    }
    delete logger;
}

void CLogManager::Destroy()
{
    {
        // This lock belongs to a member mutex and must be released before "delete this" ends the
        // object's life.
        std::unique_lock<std::shared_mutex> lock(mTableMutex);
        for (auto* client : mClients)
            delete client;
        mClients.clear();
        for (auto& entry : mLoggers)
            delete entry.second;
        mLoggers.clear();
    }
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (pInstance == this)
        pInstance = nullptr;
    delete this;
}

void CLogManager::Write(int id, LogLevel level, const std::wstring& text)
{
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    auto found = mLoggers.find(id);
    if (found != mLoggers.end())
        found->second->DoAppender(level, text);
}

bool CLogManager::Passes(int id, LogLevel level)
{
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    auto found = mLoggers.find(id);
    // A missing logger passes nothing, and one without sinks reports 7, which turns away levels 1
    // to 6.
    return found != mLoggers.end() && level >= found->second->GetLowestLevel();
}
