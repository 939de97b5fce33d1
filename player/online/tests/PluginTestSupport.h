#pragma once

// The plug-in manager's tests: the real core object with the plug-in manager
// in its place (the other outside services are the core tests' recording
// fakes, the engine is the real one, so errors land in the real "app.log"),
// the test plug-in libraries copied into the machine-wide plug-ins folder of
// a private home, the status channel recorded and its questions answered, and
// an Ed25519 key pair to sign downloads with.
#include "FileSystemPath.h"
#include "CoreTestSupport.h"
#include "FakeServiceCatalog.h"

#include "InfoProvider.h"
#include "OnlineSettings.h"
#include "PluginManager.h"
#include "core/CoreImp.h"
#include "events/StatusEventArgs.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/StatusManager.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Sonvia::Testing {

namespace fs = std::filesystem;

// Where CMake put the test plug-ins: good, noinfo, wrongversion,
// failinginit, throwinginit, noinit, plain and groupthenfail, each "<kind>.so".
inline fs::path TestPlugin(const std::string& kind)
{
    return fs::path(SONVIA_TEST_PLUGIN_DIR) / (kind + ".so");
}

// True while the library at the path is mapped into this process.
inline bool IsMapped(const fs::path& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

// What the status channel was asked to show; questions answered with `answer`.
class StatusRecorder : public API::IEventHandler {
public:
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        auto* status = dynamic_cast<StatusEventArgs*>(args);
        if (status == nullptr)
            return 0;
        if (status->Kind == StatusEventArgs::Question) {
            questions.push_back(status->Text);
            status->Result = answer ? 1 : 0;
        } else if (status->Kind == StatusEventArgs::Message) {
            messages.push_back(status->Text);
        } else if (status->Kind == StatusEventArgs::Error) {
            errors.push_back(status->Text);
        }
        return 0;
    }
    void Clear()
    {
        messages.clear();
        errors.clear();
        questions.clear();
    }

    bool answer = false;
    std::vector<std::wstring> messages;
    std::vector<std::wstring> errors;
    std::vector<std::wstring> questions;
    SONVIA_RESERVED_SLOTS
};

class Counter : public API::IEventHandler {
public:
    int Invoke(API::IBase*, API::IEventArgs*) override
    {
        ++calls;
        if (fail)
            throw Exception(L"a subscriber failed");
        return 0;
    }
    int calls = 0;
    bool fail = false;
    SONVIA_RESERVED_SLOTS
};

// An Ed25519 key pair of the test's own.
class SigningKey {
public:
    SigningKey()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (context == nullptr || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &mKey) != 1)
            ADD_FAILURE() << "no Ed25519 key";
        EVP_PKEY_CTX_free(context);
    }
    ~SigningKey() { EVP_PKEY_free(mKey); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // The public key as "PluginPublicKey" holds it.
    std::string PublicHex() const
    {
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(mKey, raw, &size);
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (size_t i = 0; i < size; ++i) {
            text.push_back(digits[raw[i] >> 4]);
            text.push_back(digits[raw[i] & 15]);
        }
        return text;
    }
    std::string Sign(const std::string& data) const
    {
        std::string signature(64, '\0');
        size_t size = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        if (EVP_DigestSignInit(context, nullptr, nullptr, nullptr, mKey) != 1 ||
            EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
            ADD_FAILURE() << "could not sign";
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY* mKey = nullptr;
};

// The core tests' catalog with the real plug-in manager in its place.
class PluginCatalog : public FakeServiceCatalog {
public:
    // Runs just before the start-up scan, with every service up.
    std::function<void(Services::PluginManager&)> beforeScan;

    API::IService* CreatePluginManager() override { return new Services::PluginManager(); }
    void LoadPlugins(API::IService* service) override
    {
        auto* plugins = dynamic_cast<Services::PluginManager*>(service);
        ASSERT_NE(nullptr, plugins);
        if (beforeScan)
            beforeScan(*plugins);
        plugins->LoadPlugins();
    }
};

class PluginFixture : public ::testing::Test {
protected:
    PluginFixture()
    {
        catalog.appFolder = home.Root() / "app";
        folder = home.Root() / "machine" / "plugins";
        journal = home.Root() / "journal.txt";
        setenv("SONVIA_TEST_PLUGIN_JOURNAL", journal.c_str(), 1);
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms(0755));
        catalog.beforeScan = [this](Services::PluginManager& plugins) {
            CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(&status);
            plugins.PluginsUpdated.Subscribe(&updated);
        };
        Net::OnlineSettings::SetLookup([](const std::wstring& key) {
            Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
            return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                            : std::wstring();
        });
        CoreImp::Get().SetServiceCatalog(&catalog);
        CoreImp::Get().SetInfoProvider(&provider);
    }
    ~PluginFixture() override
    {
        Stop();
        CoreImp::Get().SetServiceCatalog(nullptr);
        CoreImp::Get().SetInfoProvider(nullptr);
        Net::OnlineSettings::SetLookup(nullptr);
        unsetenv("SONVIA_TEST_PLUGIN_JOURNAL");
    }

    // Copies a test plug-in into the plug-ins folder under `name` (its own
    // name by default); answers the path.
    fs::path Install(const std::string& kind, const std::string& name = std::string())
    {
        const fs::path target = folder / (name.empty() ? kind + ".so" : name);
        fs::copy_file(TestPlugin(kind), target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms(0644));
        return target;
    }
    // "Sonvia.exe.config" with these "appSettings" entries.
    void Configure(const std::map<std::string, std::string>& settings)
    {
        std::string text = "<configuration><appSettings>";
        for (const auto& [key, value] : settings)
            text += "<add key=\"" + key + "\" value=\"" + value + "\"/>";
        fs::create_directories(home.Settings());
        WriteWholeFile(home.Settings() / "Sonvia.exe.config", text + "</appSettings></configuration>");
    }
    // "options.xml" with this "plugins" section (library path -> status).
    void StoreStatuses(const std::map<fs::path, std::string>& statuses)
    {
        std::string text = "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"3\"/><plugins>";
        for (const auto& [path, value] : statuses)
            text += "<add key=\"" + path.string() + "\" value=\"" + value + "\"/>";
        fs::create_directories(home.Settings());
        WriteWholeFile(home.Settings() / "options.xml", text + "</plugins></options>");
    }

    void Start()
    {
        CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
        CoreImp::Get().CreateServices();
        ASSERT_NE(nullptr, CoreImp::Get().GetPluginManager());
    }
    void Stop()
    {
        try {
            CoreImp::Get().CloseServices();
        } catch (const Exception& error) {
            ADD_FAILURE() << Helpers::ToUtf8(error.GetMessage());
        }
    }

    Services::PluginManager& Plugins() { return *CoreImp::Get().GetPluginManager(); }
    // The listed plug-ins' file names, in index order.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        for (const auto& entry : Plugins().GetPlugins())
            names.push_back(sonvia::ToPath(entry->GetPath()).filename().string());
        return names;
    }
    std::vector<std::string> Journal() const
    {
        std::vector<std::string> lines;
        std::istringstream text(ReadWholeFile(journal));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    size_t JournalCount(const std::string& line) const
    {
        const std::vector<std::string> lines = Journal();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    std::string AppLog() const { return ReadWholeFile(home.Logs() / "app.log"); }
    bool Logged(const std::string& text) const { return AppLog().find(text) != std::string::npos; }
    std::vector<std::string> FolderFiles() const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(folder))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryHome home;
    DeliveryReset delivery;
    PluginCatalog catalog;
    Helpers::InfoProvider provider;
    StatusRecorder status;
    Counter updated;
    fs::path folder;
    fs::path journal;
};

}  // namespace Sonvia::Testing
