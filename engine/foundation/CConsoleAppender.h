#pragma once

#include "IAppender.h"

#include <atomic>
#include <mutex>

// Writes " WARN : text" lines to standard output, each message one line as in
// the file sink.
class CConsoleAppender : public IAppender {
public:
    explicit CConsoleAppender(LogLevel level);
    void DoAppender(LogLevel level, const std::wstring& text) override;
    int SetLogLevel(LogLevel level) override;
    LogLevel GetLogLevel() override;

private:
    std::atomic<LogLevel> mLevel;
    std::mutex mMutex;
};
