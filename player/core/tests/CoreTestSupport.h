#pragma once

#include "events/EventDelivery.h"
#include "helpers/CoreLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace Sonvia::Testing {

// Collects what the core logs while it lives.
class LogCapture {
public:
    LogCapture()
    {
        Lines().clear();
        Helpers::CoreLog::SetSink(&Collect);
    }
    ~LogCapture() { Helpers::CoreLog::SetSink(nullptr); }

    std::vector<std::wstring> Errors() const
    {
        std::lock_guard<std::mutex> guard(Lock());
        std::vector<std::wstring> errors;
        for (const auto& [level, text] : Lines()) {
            if (level == Helpers::CoreLog::Error)
                errors.push_back(text);
        }
        return errors;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::pair<int, std::wstring>>& Lines()
    {
        static std::vector<std::pair<int, std::wstring>> lines;
        return lines;
    }
    static void Collect(int level, const std::wstring& text)
    {
        std::lock_guard<std::mutex> guard(Lock());
        Lines().emplace_back(level, text);
    }
};

// Program-wide delivery state back to normal around each test.
class DeliveryReset {
public:
    DeliveryReset() { Reset(); }
    ~DeliveryReset() { Reset(); }

private:
    static void Reset()
    {
        EventDelivery::SetMarshaller(nullptr);
        EventDelivery::SetExiting(false);
    }
};

// A private folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sonvia-core-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        mPath = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

}  // namespace Sonvia::Testing
