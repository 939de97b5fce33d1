#pragma once

#include "IAppender.h"

#include <atomic>
#include <mutex>

// Writes "    (0:0:0) |  WARN | text" lines, as UTF-8, to "<name>.log" in
// the engine's Log folder, a message's control characters escaped so that
// it stays one line (LogLineText). The file is emptied when the sink is made and
// ends with a "Closing log file" line when it is closed. A name taken by a
// symbolic link, by something that is not a file or by another user's file
// is left alone: the sink stays silent. Each line goes out in one write.
class CFileAppender : public IAppender {
public:
    CFileAppender(LogLevel level, const std::wstring& name);
    ~CFileAppender() override;

    void DoAppender(LogLevel level, const std::wstring& text) override;
    int SetLogLevel(LogLevel level) override;
    LogLevel GetLogLevel() override;

    bool OpenFile();
    void CloseFile();

    // The file name for a sink name: never leaves the Log folder.
    static std::wstring SafeFileName(const std::wstring& name);

private:
    std::atomic<LogLevel> mLevel;
    std::wstring mName;
    int mFile = -1;
    bool mFailed = false;  // the open or a write failed: nothing more is written
    std::mutex mMutex;
};
