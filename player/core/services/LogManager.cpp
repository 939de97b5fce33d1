/*
 * Collects log lines from the program and from the CoreLog sink and passes them to the engine's
 * logger. The Log methods and the sink meet in Write, which strips credentials, takes mLock and
 * hands the line to WriteLocked. Until Initialize obtains a logger, and again after Close, lines
 * wait in a bounded queue that the next successful Initialize flushes. gInstanceLock guards only
 * the singleton pointer and the sink's registration, while mLock guards the logger and the queue.
 */
#include "services/LogManager.h"

#include "core/CoreImp.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"

#include "ILogManager.h"
#include "SonviaAPI.h"

#include <cstdio>
#include <utility>

namespace Sonvia::Services {
namespace {

// Lines kept while unconnected; a program that never connects must not grow
// without bound.
constexpr size_t kMaxPending = 10000;

std::mutex gInstanceLock;
LogManager* gInstance = nullptr;

const wchar_t* const kWords[] = {L"trace", L"debug", L"info", L"warning", L"error", L"fatal"};

std::wstring Lower(const std::wstring& text)
{
    std::wstring lower = text;
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return lower;
}

PropertyMap* AppSettings()
{
    ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings") : nullptr;
}

}  // namespace

// With 5 in place until the configured level is read, an early warning (4) is queued but not
// echoed to standard error, while an error (5) is both.
std::atomic<int> LogManager::sThreshold{5};

LogManager* LogManager::GetInstance()
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    if (gInstance == nullptr)
        gInstance = new LogManager();
    return gInstance;
}

void LogManager::EndInstance()
{
    LogManager* instance = nullptr;
    {
        std::lock_guard<std::mutex> guard(gInstanceLock);
        // The sink is cleared under the same lock that GetInstance holds while constructing, so
        // this cannot wipe the sink of a newer instance.
        std::swap(instance, gInstance);
        if (instance != nullptr)
            Helpers::CoreLog::SetSink(nullptr);
    }
    if (instance == nullptr)
        return;
    // Runs after gInstanceLock is released: the destructor takes that lock again, and a std::mutex
    // must not be locked twice by one thread.
    instance->Close();
    delete instance;
}

LogManager::LogManager()
{
    // GetInstance runs this constructor with gInstanceLock held, so calling GetInstance from here
    // would deadlock.
    Helpers::CoreLog::SetSink(&CoreLogSink);
}

LogManager::~LogManager()
{
    {
        std::lock_guard<std::mutex> guard(gInstanceLock);
        // After EndInstance the pointer no longer names this object, so a successor and its sink
        // stay untouched.
        if (gInstance == this) {
            gInstance = nullptr;
            Helpers::CoreLog::SetSink(nullptr);
        }
    }
}

void LogManager::CoreLogSink(int level, const std::wstring& text)
{
    using Helpers::CoreLog;
    GetInstance()->Write(level <= CoreLog::Trace     ? 1
                         : level < CoreLog::Warning ? 2
                         : level < CoreLog::Error   ? 4
                                                    : 5,
                         text);
}

std::wstring LogManager::LevelWord(int level)
{
    return level >= 1 && level <= 6 ? kWords[level - 1] : L"off";
}

int LogManager::LevelFromWord(const std::wstring& word)
{
    const std::wstring lower = Lower(word);
    for (int level = 1; level <= 6; ++level) {
        if (lower == kWords[level - 1])
            return level;
    }
    // "off", an empty word and an unknown one all give 7, above every level in kWords, so nothing
    // reaches the logger.
    return 7;
}

int LogManager::GetLogLevel()
{
    PropertyMap* settings = AppSettings();
    const int level = LevelFromWord(settings != nullptr ? settings->Get(L"LogLevel") : std::wstring());
    sThreshold.store(level);
    return level;
}

void LogManager::SetLogLevel(int level)
{
    const std::wstring word = LevelWord(level);
    if (PropertyMap* settings = AppSettings())
        settings->Set(L"LogLevel", word);
    // Going through the word normalises odd levels: 0 becomes "off" and then 7, where a stored 0
    // would let everything through.
    sThreshold.store(LevelFromWord(word));
}

void LogManager::Initialize()
{
    // Read first so that the threshold is set before FlushQueue filters by it.
    const int level = GetLogLevel();
    IAudioEngine* engine = SNV_GetEngineInstance();
    ILogManager* engineLogs = engine != nullptr ? engine->GetLogManager() : nullptr;
    ILogger* logger = engineLogs != nullptr ? engineLogs->CreateLogger(L"app", level) : nullptr;
    if (logger == nullptr)
        return;
    std::lock_guard<std::mutex> guard(mLock);
    mLogger = logger;
    // Flushed under the same hold of mLock that sets the logger, so no other thread's new line
    // gets ahead of the queued ones.
    FlushQueue();
}

void LogManager::Close()
{
    std::lock_guard<std::mutex> guard(mLock);
    mLogger = nullptr;
}

bool LogManager::IsConnected()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mLogger != nullptr;
}

void LogManager::LogTrace(const std::wstring& text)
{
    Write(1, text);
}

void LogManager::LogDebug(const std::wstring& text)
{
    Write(2, text);
}

void LogManager::LogWarning(const std::wstring& text)
{
    Write(4, text);
}

void LogManager::LogError(const std::wstring& text)
{
    Write(5, text);
}

void LogManager::Write(int level, const std::wstring& text)
{
    // Whatever a line carries (an address inside an error text too), no password reaches the log.
    const std::wstring line = Helpers::WithoutCredentials(text);
    std::lock_guard<std::mutex> guard(mLock);
    WriteLocked(level, line);
}

void LogManager::WriteLocked(int level, const std::wstring& text)
{
    // The caller holds mLock. Queued lines skip the threshold test below, because the level may
    // still change; FlushQueue applies it later.
    if (mLogger == nullptr) {
        QueueMessage(level, text);
        return;
    }
    if (sThreshold.load() > level)
        return;
    switch (level) {
    case 1:
        mLogger->Trace(text);
        break;
    case 2:
        mLogger->Info(text);
        break;
    case 4:
        mLogger->Warning(text);
        break;
    default:
        mLogger->Error(text);
        break;
    }
}

void LogManager::QueueMessage(int level, const std::wstring& text)
{
    // An error or a warning may never reach a log file (no engine): standard
    // error sees it now, unless the log is set above it.
    if (level >= 4 && level >= sThreshold.load()) {
        const std::string line = "sonvia: " + Helpers::ToUtf8(Helpers::LogLine(text)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    // When full, the earliest lines are kept and newer ones only counted, for FlushQueue to
    // report.
    if (mPending.size() >= kMaxPending) {
        ++mDropped;
        return;
    }
    mPending.push_back({text, level});
}

void LogManager::FlushQueue()
{
    std::vector<Pending> pending;
    // Swapped out first, since WriteLocked would append to mPending during the loop if there were
    // no logger.
    pending.swap(mPending);
    const size_t dropped = mDropped;
    mDropped = 0;
    for (const Pending& entry : pending) {
        if (entry.level == 1 || entry.level == 2 || entry.level == 4 || entry.level == 5)
            WriteLocked(entry.level, entry.text);
    }
    if (dropped > 0)
        WriteLocked(5, std::to_wstring(dropped) + L" earlier log lines were dropped before the log was opened.");
}

}  // namespace Sonvia::Services
