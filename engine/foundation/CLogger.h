#pragma once

#include "IAppender.h"
#include "ILogManager.h"

#include <memory>
#include <string>
#include <vector>

// A logger: an ordered set of sinks, each with its own minimum level.
class CLogger : public ILogger {
public:
    CLogger(int id, std::wstring name);

    bool AddAppender(IAppender* appender);
    void SetLogLevel(LogLevel level) override;
    LogLevel GetLogLevel() override;
    // The lowest level any sink lets through (7 without sinks).
    LogLevel GetLowestLevel() const;
    void DoAppender(LogLevel level, const std::wstring& text);

    void Trace(std::wstring text) override { DoAppender(1, text); }
    void Debug(std::wstring text) override { DoAppender(2, text); }
    void Info(std::wstring text) override { DoAppender(3, text); }
    void Warning(std::wstring text) override { DoAppender(4, text); }
    void Error(std::wstring text) override { DoAppender(5, text); }
    void Fatal(std::wstring text) override { DoAppender(6, text); }

    int GetId() const { return mId; }
    const std::wstring& GetName() const { return mName; }

private:
    int mId;
    std::wstring mName;
    std::vector<std::shared_ptr<IAppender>> mAppenders;
};
