/*
 * Records what the engine logs so that a test can query it afterwards. The appender writes into a
 * store it shares with the capture object, and the queries work on a copy of the lines taken under
 * the store's lock, so other threads may go on logging meanwhile. Construction and destruction act
 * on the logger with id 0, so two captures alive at once would share that logger.
 */
#pragma once

#include "CLogManager.h"
#include "IAppender.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Gives the engine logger (id 0) one sink that keeps every line, so a test
// can look for exact messages. The logger is closed again at the end.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::wstring text;
    };

    LogCapture() : mStore(std::make_shared<Store>())
    {
        CLogManager::Instance()->CreateLogger(0, L"Engine")->AddAppender(new Sink(mStore));
    }
    ~LogCapture() { CLogManager::Instance()->CloseLogger(0); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const
    {
        std::lock_guard<std::mutex> lock(mStore->mutex);
        return mStore->lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mStore->mutex);
        mStore->lines.clear();
    }
    // Level and text must both match exactly; a line that merely contains the text does not count.
    bool Has(LogLevel level, const std::wstring& text) const
    {
        const auto lines = Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const Line& l) { return l.level == level && l.text == text; });
    }
    // Index of the first line with this text, -1 when none.
    int IndexOf(const std::wstring& text) const
    {
        const auto lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text == text)
                return static_cast<int>(i);
        return -1;
    }
    // Levels compare as numbers: with lines at 1, 3 and 4, asking for 3 gives 2.
    int CountAtLeast(LogLevel level) const
    {
        const auto lines = Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.level >= level; }));
    }

private:
    // Held by shared_ptr from both the sink and the capture, so whichever goes last still has a
    // valid store.
    struct Store {
        std::mutex mutex;
        std::vector<Line> lines;
    };
    class Sink : public IAppender {
    public:
        explicit Sink(std::shared_ptr<Store> store) : mStore(std::move(store)) {}
        void DoAppender(LogLevel level, const std::wstring& text) override
        {
            std::lock_guard<std::mutex> lock(mStore->mutex);
            mStore->lines.push_back({level, text});
        }
        int SetLogLevel(LogLevel) override { return 0; }
        LogLevel GetLogLevel() override { return 1; }

    private:
        std::shared_ptr<Store> mStore;
    };

    std::shared_ptr<Store> mStore;
};
