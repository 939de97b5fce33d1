#pragma once

#include "CLogger.h"
#include "ILogManager.h"

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

struct SSavedLogger {
    std::wstring name;
    LogLevel level;
};

// The process-wide log manager: logger 0 is the engine, a module's logger
// has the module's id, client loggers (id -1) are opened by name.
class CLogManager : public ILogManager {
public:
    static CLogManager* Instance();
    static CLogManager* pInstance;

    ~CLogManager() override;

    CLogger* CreateLogger(int id, std::wstring name);
    ILogger* CreateLogger(const wchar_t* name, LogLevel level) override;
    int LoadLogger(int id, const std::wstring& name, LogLevel level);
    CLogger* GetLogger(int id);
    bool GetSavedLogLevel(int id, LogLevel& level);
    int SetLogLevel(int id, LogLevel level);
    int SetAllLogLevels(LogLevel level) override;
    void CloseLogger(int id);
    void Destroy();
    void DeleteLogs() {}

    // Writes to logger `id` if it exists; holds the tables for reading
    // meanwhile, so a logger is never closed under a writer.
    void Write(int id, LogLevel level, const std::wstring& text);
    bool Passes(int id, LogLevel level);

private:
    CLogManager() = default;

    std::shared_mutex mTableMutex;
    std::map<int, CLogger*> mLoggers;
    std::map<int, SSavedLogger> mSaved;
    std::vector<CLogger*> mClients;
};
