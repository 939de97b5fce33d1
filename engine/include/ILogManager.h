#pragma once

#include <string>

// Log levels: 1 TRACE, 2 DEBUG, 3 INFO, 4 WARN, 5 ERROR, 6 FATAL; 7 (as a sink
// level only) lets nothing through.
typedef int LogLevel;

class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void SetLogLevel(LogLevel level) = 0;
    virtual LogLevel GetLogLevel() = 0;
    virtual void Trace(std::wstring text) = 0;
    virtual void Debug(std::wstring text) = 0;
    virtual void Info(std::wstring text) = 0;
    virtual void Warning(std::wstring text) = 0;
    virtual void Error(std::wstring text) = 0;
    virtual void Fatal(std::wstring text) = 0;
};

class ILogManager {
public:
    virtual ~ILogManager() = default;
    // Opens a client logger with one file sink "<name>.log" in the Log folder.
    virtual ILogger* CreateLogger(const wchar_t* name, LogLevel level) = 0;
    virtual int SetAllLogLevels(LogLevel level) = 0;
};
