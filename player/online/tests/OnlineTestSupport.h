#pragma once

#include "GuiThreadCall.h"
#include "ICookieSource.h"
#include "ILibrary.h"
#include "IOnlineHost.h"
#include "LibrarySession.h"
#include "LoginCookies.h"
#include "OnlineSettings.h"
#include "events/EventDelivery.h"
#include "helpers/CoreLog.h"
#include "helpers/ThreadReaper.h"
#include "helpers/Utf8Text.h"
#include "settings/PropertyMap.h"
#include "support/FakeOnlineService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Sonvia::Testing {

namespace fs = std::filesystem;

inline std::wstring Wide(const std::string& text)
{
    return Helpers::FromUtf8(text);
}

inline std::string Narrow(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
}

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// A private folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "sonvia-online-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        mPath = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

// While it lives, temporary folders are made inside `parent`: a death test's
// child, which ends without removing its own, leaves them to the parent's.
class TemporaryFoldersInside {
public:
    explicit TemporaryFoldersInside(const fs::path& parent)
    {
        if (const char* before = std::getenv("TMPDIR"))
            mBefore = before;
        setenv("TMPDIR", parent.c_str(), 1);
    }
    ~TemporaryFoldersInside()
    {
        if (mBefore)
            setenv("TMPDIR", mBefore->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TemporaryFoldersInside(const TemporaryFoldersInside&) = delete;
    TemporaryFoldersInside& operator=(const TemporaryFoldersInside&) = delete;

private:
    std::optional<std::string> mBefore;
};

// Login cookies as the embedded browser would hold them, by name.
class FakeCookies : public Net::ICookieSource {
public:
    std::wstring GetCookieValue(const std::wstring& url, const std::wstring& name) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mAskedUrls.push_back(url);
        const auto found = mValues.find(name);
        return found == mValues.end() ? std::wstring() : found->second;
    }
    void Set(const std::wstring& name, const std::wstring& value)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mValues[name] = value;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(mLock);
        mValues.clear();
    }
    // Logs in as `user` with `password`.
    void LogIn(const std::wstring& user, const std::wstring& password)
    {
        Set(Net::LoginCookies::UserNameCookie(), user);
        Set(Net::LoginCookies::PasswordCookie(), password);
    }

private:
    std::mutex mLock;
    std::map<std::wstring, std::wstring> mValues;
    std::vector<std::wstring> mAskedUrls;
};

// The player core as the online services see it, recording what they ask.
class FakeHost : public Services::IOnlineHost {
public:
    explicit FakeHost(const fs::path& root)
        : mSkins(root / "skins"), mVisual(root / "visual"), mMachine(root / "machine"), mTemp(root / "temp")
    {
        fs::create_directories(mSkins);
        fs::create_directories(mVisual);
        fs::create_directories(mMachine);
        fs::create_directories(mTemp);
    }

    std::wstring GetSkinsFolder() override { return Wide(mSkins.string()); }
    std::wstring GetVisualFolder() override { return Wide(mVisual.string()); }
    std::wstring GetMachineDataFolder() override { return Wide(mMachine.string()); }
    std::wstring GetTempFolder() override { return Wide(mTemp.string()); }
    void OnFileCopied(const std::wstring& path) override { Record(copied, path); }
    API::ILibrary* GetLibrary() override { return library; }
    // As the Echoverse manager does it, over the library.
    void AddSkin(const std::wstring& path, const std::wstring& referrer, const Services::SkinPackageInfo*) override
    {
        if (library != nullptr) {
            Services::LibrarySession session(*library);
            library->AddSkin(path, referrer);
        }
        Record(added, path);
    }
    std::wstring GetPackageUuid(const std::wstring& path) override
    {
        return packageUuid ? packageUuid(path) : std::wstring();
    }
    std::wstring CheckPackage(const std::wstring& path, PackageKind kind) override
    {
        return checkPackage ? checkPackage(path, kind) : std::wstring();
    }
    PackageChecker GetPackageChecker(PackageKind kind) override
    {
        return [check = checkPackage, kind](const std::wstring& path, const std::atomic<bool>*,
                                            Services::SkinPackageInfo*) {
            return check ? check(path, kind) : std::wstring();
        };
    }
    void SetSkinShared(const std::wstring& path, int shared) override
    {
        if (library != nullptr) {
            Services::LibrarySession session(*library);
            library->SetSkinShared(library->FindSkinId(path), shared);
        }
        Record(shared ? sharedPaths : unsharedPaths, path);
    }
    int PushStatus(const std::wstring& text) override
    {
        Record(statuses, text);
        return ++mStatusIndex;
    }
    void ClearStatus(int) override {}
    void BeginProgress() override { Record(progress, L"begin"); }
    void EndProgress() override
    {
        Record(progress, L"end");
        // As the status manager does: the progress display is the GUI thread's.
        if (marshalEndProgress)
            Net::RunOnGuiThread([] {});
    }
    void ShowMessage(const std::wstring& text) override { Record(messages, text); }
    void LogEngineError(const std::wstring& text) override { Record(engineLog, text); }
    void RunPendingCalls() override
    {
        if (runPending)
            runPending();
    }

    // Waits until the condition holds (true), running what other threads
    // marshal to this (the GUI) thread meanwhile through `pump`.
    bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& pump = {},
                 std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::unique_lock<std::mutex> lock(mLock);
        while (true) {
            lock.unlock();
            if (pump)
                pump();
            const bool done = condition();
            lock.lock();
            if (done)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            // A slice, then the condition again: marshalled calls do not notify us.
            mChanged.wait_for(lock, std::chrono::milliseconds(pump ? 5 : 100));
        }
    }

    std::vector<std::wstring> Copy(const std::vector<std::wstring>& list)
    {
        std::lock_guard<std::mutex> guard(mLock);
        return list;
    }

    API::ILibrary* library = nullptr;
    // Reads the UUID of a package as the Echoverse manager does.
    std::function<std::wstring(const std::wstring&)> packageUuid;
    // Why a download is no package; none given: every file is one.
    std::function<std::wstring(const std::wstring&, PackageKind)> checkPackage;
    std::atomic<bool> marshalEndProgress{false};
    // Runs the calls marshalled to this (the GUI) thread.
    std::function<void()> runPending;
    std::vector<std::wstring> copied;
    std::vector<std::wstring> added;
    std::vector<std::wstring> sharedPaths;
    std::vector<std::wstring> unsharedPaths;
    std::vector<std::wstring> statuses;
    std::vector<std::wstring> progress;
    std::vector<std::wstring> messages;
    std::vector<std::wstring> engineLog;

private:
    void Record(std::vector<std::wstring>& list, const std::wstring& text)
    {
        std::lock_guard<std::mutex> guard(mLock);
        list.push_back(text);
        mChanged.notify_all();
    }

    fs::path mSkins;
    fs::path mVisual;
    fs::path mMachine;
    fs::path mTemp;
    int mStatusIndex = 0;
    std::mutex mLock;
    std::condition_variable mChanged;
};

// Everything the core logs while it lives (the sink is program-wide).
class LogLines {
public:
    LogLines()
    {
        Lines().clear();
        Helpers::CoreLog::SetSink(&Collect);
    }
    ~LogLines() { Helpers::CoreLog::SetSink(nullptr); }

    static std::wstring All()
    {
        std::lock_guard<std::mutex> guard(Lock());
        std::wstring all;
        for (const std::wstring& line : Lines())
            all += line + L"\n";
        return all;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::wstring>& Lines()
    {
        static std::vector<std::wstring> lines;
        return lines;
    }
    static void Collect(int, const std::wstring& text)
    {
        std::lock_guard<std::mutex> guard(Lock());
        Lines().push_back(text);
    }
};

// A fake online service with the program's settings pointed at it, fast
// time-outs, and a cookie source; everything program-wide is put back after.
class OnlineFixture : public ::testing::Test {
protected:
    OnlineFixture() : settings(L"appSettings"), host(folder.Path())
    {
        for (const auto& [key, value] : service.addressSettings())
            settings.Set(Wide(key), Wide(value));
        settings.Set(L"TotalTimeout", L"30");
        settings.Set(L"ConnectionTimeout", L"5");
        Net::OnlineSettings::SetLookup([this](const std::wstring& key) { return settings.Get(key); });
        Net::LoginCookies::SetSource(&cookies);
    }
    ~OnlineFixture() override
    {
        // What the test's services let go still uses the host, the settings
        // and the service: it ends before they go.
        Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30));
        Net::LoginCookies::SetSource(nullptr);
        Net::OnlineSettings::SetLookup(nullptr);
        EventDelivery::SetMarshaller(nullptr);
        EventDelivery::SetExiting(false);
    }

    std::wstring Url(const std::string& path) const { return Wide(service.url(path)); }

    LogLines logLines;
    TemporaryFolder folder;
    sonvia::test::FakeOnlineService service;
    PropertyMap settings;
    FakeCookies cookies;
    FakeHost host;
};

}  // namespace Sonvia::Testing
