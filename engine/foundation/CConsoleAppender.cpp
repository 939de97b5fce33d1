/*
 * Formats a log message as one line, converts it to UTF-8 and writes it to standard output.
 * DoAppender does not compare the level with mLevel; CLogger does so before calling it. The level
 * and UTF-8 helpers also serve the file sink.
 */
#include "CConsoleAppender.h"

#include "LogLineText.h"
#include "TextConversions.h"

#include <cstdio>

const wchar_t* LogLevelName(LogLevel level)
{
    static const wchar_t* const names[] = {L"TRACE", L"DEBUG", L"INFO", L"WARN", L"ERROR", L"FATAL"};
    return level >= 1 && level <= 6 ? names[level - 1] : L"";
}

std::wstring PaddedLevelName(LogLevel level)
{
    std::wstring name = LogLevelName(level);
    // WARN gains one leading space and an unknown level such as 7 becomes five spaces, so the
    // columns line up.
    if (name.size() < 5)
        name.insert(0, 5 - name.size(), L' ');
    return name;
}

std::string LogLineToUtf8(std::wstring line)
{
    for (auto& c : line) {
        const auto value = static_cast<char32_t>(c);
        // Surrogates and values above 0x10FFFF have no UTF-8 form, so each becomes a question
        // mark.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            c = L'?';
    }
    return Utf16ToUtf8(line.data(), static_cast<int>(line.size()));
}

CConsoleAppender::CConsoleAppender(LogLevel level) : mLevel(level) {}

void CConsoleAppender::DoAppender(LogLevel level, const std::wstring& text)
{
    const std::wstring line = PaddedLevelName(level) + L" : " + LogLineText(text) + L"\n";
    // UTF-8, so a non-ASCII character neither cuts the line nor eats its line feed.
    const std::string bytes = LogLineToUtf8(line);
    std::lock_guard<std::mutex> lock(mMutex);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

int CConsoleAppender::SetLogLevel(LogLevel level)
{
    mLevel = level;
    return 0;
}

LogLevel CConsoleAppender::GetLogLevel()
{
    return mLevel;
}
