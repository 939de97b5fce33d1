#pragma once

#include "events/EventDelivery.h"
#include "events/SnEvent.h"
#include "services/ActionManager.h"
#include "helpers/CoreLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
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

// A handler subscribed to an event for the life of the object, also when
// the test stops half way: an event that outlives the test must not call a
// handler that is gone.
class Subscription {
public:
    Subscription(SnEvent& event, API::IEventHandler& handler) : mEvent(event), mHandler(handler)
    {
        mEvent.Subscribe(&mHandler);
    }
    ~Subscription() { mEvent.Unsubscribe(&mHandler); }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

private:
    SnEvent& mEvent;
    API::IEventHandler& mHandler;
};

// An action group registered for the life of the object: the manager must
// not keep a group that a test made and lets go.
class ActionGroupRegistration {
public:
    ActionGroupRegistration(Services::ActionManager& actions, API::IActionGroup& group)
        : mActions(actions), mGroup(group)
    {
        mActions.RegisterActionGroup(&mGroup);
    }
    ~ActionGroupRegistration() { mActions.UnregisterActionGroup(&mGroup); }
    ActionGroupRegistration(const ActionGroupRegistration&) = delete;
    ActionGroupRegistration& operator=(const ActionGroupRegistration&) = delete;

private:
    Services::ActionManager& mActions;
    API::IActionGroup& mGroup;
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

// The name of the folder every test home lies in: accents, a sharp s, CJK
// and an emoji, so every test that uses a home goes through names beyond ASCII.
inline const std::string& HomeFolderName()
{
    static const std::string name = "jos\xC3\xA9 \xC3\x9F \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\xB5";
    return name;
}

// Points HOME and the XDG folders at a private temporary folder for the
// life of the object (each test runs in a process of its own), so the path
// manager and everything after it work in there. Its name is beyond ASCII.
class TemporaryHome {
public:
    TemporaryHome() : mRoot(mFolder.Path() / HomeFolderName())
    {
        const std::filesystem::path& root = mRoot;
        Set("HOME", root / "home");
        Set("XDG_CONFIG_HOME", root / "config");
        Set("XDG_DATA_HOME", root / "data");
        Set("XDG_CACHE_HOME", root / "cache");
        Set("XDG_STATE_HOME", root / "state");
        Set("SONVIA_MACHINE_DATA", root / "machine");
        std::filesystem::create_directories(root / "home");
    }
    ~TemporaryHome()
    {
        for (const auto& [name, value] : mSaved) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    const std::filesystem::path& Root() const { return mRoot; }
    std::filesystem::path Settings() const { return Root() / "config" / "SONVIA"; }
    std::filesystem::path UserData() const { return Root() / "data" / "SONVIA"; }
    std::filesystem::path Logs() const { return Root() / "state" / "SONVIA" / "Logs"; }
    std::filesystem::path AppData() const { return Root() / "appdata"; }

private:
    void Set(const std::string& name, const std::filesystem::path& value)
    {
        const char* old = std::getenv(name.c_str());
        if (mSaved.find(name) == mSaved.end())
            mSaved[name] = {old != nullptr, old != nullptr ? old : ""};
        setenv(name.c_str(), value.c_str(), 1);
    }

    TemporaryFolder mFolder;
    std::filesystem::path mRoot;
    std::map<std::string, std::pair<bool, std::string>> mSaved;
};

// The whole text of a file, empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace Sonvia::Testing
