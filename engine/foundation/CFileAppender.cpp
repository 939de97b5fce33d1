#include "CFileAppender.h"

#include "CDirector.h"
#include "IConfiguration.h"
#include "TextConversions.h"

CFileAppender::CFileAppender(LogLevel level, const std::wstring& name) : mLevel(level), mName(name)
{
    OpenFile();
}

CFileAppender::~CFileAppender()
{
    if (mFile.is_open())
        CloseFile();
}

std::wstring CFileAppender::SafeFileName(const std::wstring& name)
{
    std::wstring safe = name;
    for (auto& c : safe) {
        if (c == L'/' || c == L'\0')
            c = L'_';
    }
    for (auto& c : safe) {
        if (c != L'.')
            break;
        c = L'_';
    }
    return safe.empty() ? std::wstring(L"_") : safe;
}

bool CFileAppender::OpenFile()
{
    if (mFile.is_open())
        return true;
    std::wstring folder;
    if (auto* configuration = CDirector::GetInstance()->GetConfiguration())
        folder = configuration->GetPaths().LogPath;
    const std::wstring path = folder + SafeFileName(mName) + L".log";
    mFile.open(Utf16ToUtf8(path.data(), static_cast<int>(path.size())), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!mFile.is_open()) {
        mFile.setstate(std::ios::failbit);
        return false;
    }
    mFile.clear();
    mFile << std::unitbuf;
    return true;
}

void CFileAppender::CloseFile()
{
    DoAppender(2, L"Closing log file");
    std::lock_guard<std::mutex> lock(mMutex);
    mFile.close();
    if (mFile.is_open())
        mFile.setstate(std::ios::failbit);
}

void CFileAppender::DoAppender(LogLevel level, const std::wstring& text)
{
    const std::wstring line = L"    (0:0:0) | " + PaddedLevelName(level) + L" | " + text + L"\n";
    const std::string bytes = LogLineToUtf8(line);
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mFile.good())
        return;
    mFile.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
