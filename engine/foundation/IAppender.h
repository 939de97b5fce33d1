#pragma once

#include "ILogManager.h"

#include <string>

// A log sink. It writes whatever it is given; filtering is the logger's job.
class IAppender {
public:
    virtual ~IAppender() = default;
    virtual void DoAppender(LogLevel level, const std::wstring& text) = 0;
    virtual int SetLogLevel(LogLevel level) = 0;
    virtual LogLevel GetLogLevel() = 0;
};

// "TRACE" … "FATAL" for levels 1..6, empty otherwise.
const wchar_t* LogLevelName(LogLevel level);
// The level name right-aligned in five characters.
std::wstring PaddedLevelName(LogLevel level);
// UTF-8 bytes of a line; a value that is no character becomes "?", so a line
// is never cut short.
std::string LogLineToUtf8(std::wstring line);
