/*
 * Writes log lines to a file that the constructor opens and the destructor closes. mMutex guards
 * the descriptor; mFile is -1 while no file is open, and mFailed stops further output after an
 * error. As in the console sink, the level test is left to CLogger.
 */
#include "CFileAppender.h"

#include "CDirector.h"
#include "FileSystemPath.h"
#include "IConfiguration.h"
#include "LogLineText.h"
#include "OwnFileForWriting.h"

#include <cerrno>
#include <unistd.h>

CFileAppender::CFileAppender(LogLevel level, const std::wstring& name) : mLevel(level), mName(name)
{
    OpenFile();
}

CFileAppender::~CFileAppender()
{
    if (mFile >= 0)
        CloseFile();
}

std::wstring CFileAppender::SafeFileName(const std::wstring& name)
{
    std::wstring safe = name;
    for (auto& c : safe) {
        if (c == L'/' || c == L'\0')
            c = L'_';
    }
    // Only the leading run of dots is replaced: "../a" is ".._a" after the first loop and "___a"
    // after this one, while "a.b" keeps its dot.
    for (auto& c : safe) {
        if (c != L'.')
            break;
        c = L'_';
    }
    return safe.empty() ? std::wstring(L"_") : safe;
}

bool CFileAppender::OpenFile()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFile >= 0)
        return true;
    std::wstring folder;
    if (auto* configuration = CDirector::GetInstance()->GetConfiguration())
        folder = configuration->GetPaths().LogPath;
    const std::wstring path = folder + SafeFileName(mName) + L".log";
    std::string refused;
    mFile = OpenOwnFileForWriting(sonvia::PathBytes(path), 0644, refused);
    mFailed = mFile < 0;
    return !mFailed;
}

void CFileAppender::CloseFile()
{
    // DoAppender locks mMutex itself and std::mutex is not recursive, so this line must go out
    // before the lock below is taken.
    DoAppender(2, L"Closing log file");
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFile >= 0 && close(mFile) != 0)
        mFailed = true;
    mFile = -1;
}

void CFileAppender::DoAppender(LogLevel level, const std::wstring& text)
{
    const std::wstring line = L"    (0:0:0) | " + PaddedLevelName(level) + L" | " + LogLineText(text) + L"\n";
    const std::string bytes = LogLineToUtf8(line);
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFile < 0 || mFailed)
        return;
    size_t written = 0;
    // A short write continues at the first unsent byte and an interrupted one is retried; another
    // failure silences the sink.
    while (written < bytes.size()) {
        const ssize_t result = write(mFile, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            mFailed = true;
            return;
        }
        written += static_cast<size_t>(result);
    }
}

int CFileAppender::SetLogLevel(LogLevel level)
{
    mLevel = level;
    return 0;
}

LogLevel CFileAppender::GetLogLevel()
{
    return mLevel;
}
