// Plug-ins offered by web pages: the "pm" group's checks of the site and the
// file, the user's answer, and downloads from the fake online service that
// are kept only with a valid signature.
#include "FileSystemPath.h"
#include "PluginTestSupport.h"

#include "PluginSignature.h"
#include "services/CommandManager.h"
#include "support/FakeOnlineService.h"

#include <chrono>
#include <thread>

namespace Sonvia::Testing {
namespace {

using Services::PluginManager;

// Runs plug-in downloads against a fake online service and checks what the user is told, what
// lands in the plug-ins folder and whether the service was asked. A test publishes bytes and a
// signature, starts the core, then triggers the download through a page link, the "load" command
// or a direct call, and waits for it before looking at results. The settings are handed over when
// the core starts, so a test changes them before that. Messages and questions collect in shared
// status lists that are compared whole, so tests with several steps clear them in between.
const std::wstring kFailed = L"Failed to download the requested plugin.";
// Ends in a space because the tests append the service's /sonvia/home address to it.
const std::wstring kRefusedSite =
    L"Direct downloads from this site are not currently supported. The site owner should register at ";

class PluginDownloads : public PluginFixture {
public:  // the cases' set-up functions reach in
    PluginDownloads()
    {
        // Points the program's addresses at the fake service. Inside this loop `key` is the
        // setting's name and hides the signing key member.
        for (const auto& [key, value] : service.addressSettings())
            settings[key] = value;
        settings["TotalTimeout"] = "30";
        settings["ConnectionTimeout"] = "5";
        // Only the public half of `key` is configured, so what `key` signs is accepted and what
        // `stranger` signs is not.
        settings["PluginPublicKey"] = key.PublicHex();
        // Two different libraries, so that a test can tell by bytes or by reported name which one
        // is installed.
        goodBytes = ReadWholeFile(TestPlugin("good"));
        plainBytes = ReadWholeFile(TestPlugin("plain"));
    }

    void StartOnline()
    {
        // The settings must be in place before the core starts.
        Configure(settings);
        Start();
        // The user says yes by default. A test that wants a refusal sets it after this call, which
        // would overwrite an earlier value.
        status.answer = true;
    }
    // Offers `bytes` at /plugins/<name> with a signature made by `signer`.
    void Offer(const std::string& name, const std::string& bytes, const SigningKey& signer)
    {
        service.addFile("/plugins/" + name, bytes);
        // The signature covers the exact bytes and sits beside the library, under its name plus
        // ".sig".
        service.addFile("/plugins/" + name + ".sig", signer.Sign(bytes));
    }
    std::wstring Url(const std::string& name) const { return Helpers::FromUtf8(service.url("/plugins/" + name)); }
    // What a page's link does: "sns://<host:port>/plugins/<name>?g=pm&c=load".
    void FollowLink(const std::string& name)
    {
        const std::string address = service.url("/plugins/" + name);
        const std::wstring link = L"sns://" + Helpers::FromUtf8(address.substr(address.find("://") + 3)) + L"?g=pm&c=load";
        CoreImp::Get().GetCommandManager()->ExecuteUrl(link, nullptr);
        // The transfer runs in the background; without this wait the checks could run before it
        // has finished.
        Plugins().WaitForDownload();
    }
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        // The iterator throws if the folder does not exist, so this is for use once the core has
        // made it.
        for (const auto& item : fs::directory_iterator(home.UserData() / "temp"))
            names.push_back(item.path().filename().string());
        return names;
    }

    sonvia::test::FakeOnlineService service;
    SigningKey key;
    SigningKey stranger;
    // Kept here rather than passed on at once, so that a test can change single values before
    // StartOnline.
    std::map<std::string, std::string> settings;
    std::string goodBytes;
    std::string plainBytes;
    // Set by a case's set-up, but applied only once the core has started.
    bool readOnly = false;
};

TEST_F(PluginDownloads, TheSiteAndTheFileAreCheckedBeforeTheUserIsAsked)
{
    StartOnline();
    status.answer = false;  // nothing of these hosts is ever fetched
    PluginManager& plugins = Plugins();
    // Surrounding white space is trimmed and an empty entry is dropped, which leaves one site from
    // two calls.
    plugins.AddAllowedSite(L"  example.test \n");
    plugins.AddAllowedSite(L"");
    EXPECT_EQ((std::vector<std::wstring>{L"example.test"}), plugins.GetAllowedSites());
    // Hides the fixture's `home` for the rest of this test; refusals end in this address.
    const std::wstring home = Helpers::FromUtf8(service.url("/sonvia/home"));

    struct Case {
        const char* url;
        std::wstring message;   // shown, when no question comes
        std::wstring question;  // asked, when the offer passes
    };
    // A site matches itself and its subdomains, in any case, but only at a dot: notexample.test
    // and example.test.evil.net both fail. The site is judged before the file, as the empty
    // address shows: it has no .so ending either, yet gets the site's message.
    const std::vector<Case> cases = {
        {"https://plugins.example.test/x.SO", L"", L"Do you want to download and install this plugin from plugins.example.test?"},
        {"https://EXAMPLE.test/dir/x.so?from=page", L"", L"Do you want to download and install this plugin from example.test?"},
        {"https://example.test/x.zip", L"This plugin is not supported for this operating system.", L""},
        {"https://example.test/x.dylib", L"This plugin is not supported for this operating system.", L""},
        {"https://example.test/so", L"This plugin is not supported for this operating system.", L""},
        {"https://example.test.evil.net/x.so", kRefusedSite + home, L""},
        {"https://notexample.test/x.so", kRefusedSite + home, L""},
        {"http://plugins.example.test/x.so", kRefusedSite + home, L""},
        {"ftp://example.test/x.so", kRefusedSite + home, L""},
        {"x.so", kRefusedSite + home, L""},
        {"", kRefusedSite + home, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        status.Clear();
        std::map<std::wstring, std::wstring> parameters = {{L"baseUrl", Helpers::FromUtf8(c.url)}};
        // True means that the command was known, not that the offer was accepted: refused
        // addresses give true as well.
        EXPECT_TRUE(plugins.ExecuteCommand(L"load", parameters));
        // Comparing whole lists also proves that a refusal asks nothing and a question comes
        // without a message.
        EXPECT_EQ(c.message.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.message}, status.messages);
        EXPECT_EQ(c.question.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.question}, status.questions);
    }
    // The user says no: nothing happens.
    status.Clear();
    // The file is really there, so the zero requests below come from the user's answer and not
    // from a missing offer.
    Offer("good.so", goodBytes, key);
    std::map<std::wstring, std::wstring> offer = {{L"baseUrl", Url("good.so")}};
    EXPECT_TRUE(plugins.ExecuteCommand(L"load", offer));
    EXPECT_EQ(1u, status.questions.size());
    EXPECT_TRUE(status.messages.empty());
    EXPECT_EQ(0u, service.requestCount("/plugins/good.so"));

    std::map<std::wstring, std::wstring> none;
    EXPECT_TRUE(plugins.ExecuteCommand(L"load", none)) << "a missing address is an empty one";
    EXPECT_FALSE(plugins.ExecuteCommand(L"install", offer));
    EXPECT_FALSE(plugins.ExecuteCommand(L"load", std::vector<std::wstring>{Url("good.so")}));
    // This registration is how the g=pm in a page's link reaches the manager.
    EXPECT_EQ(static_cast<Services::ICommandGroup*>(&plugins), CoreImp::Get().GetCommandManager()->GetCommandGroup("pm"));

    EXPECT_TRUE(plugins.IsDownloadAllowed(L"127.0.0.1")) << "the service's own domain (here the test's address)";
    // The trailing dot of a fully qualified host name does not prevent a match.
    EXPECT_TRUE(plugins.IsDownloadAllowed(L"deep.plugins.example.test."));
    EXPECT_FALSE(plugins.IsDownloadAllowed(L""));
    // The match runs from a site down to its subdomains, never up to its parent domain.
    EXPECT_FALSE(plugins.IsDownloadAllowed(L"test"));
}

TEST_F(PluginDownloads, ASignedNewPluginIsInstalledAndStarted)
{
    Offer("good.so", goodBytes, key);
    StartOnline();
    FollowLink("good.so");

    EXPECT_EQ((std::vector<std::wstring>{L"Do you want to download and install this plugin from 127.0.0.1?"}),
              status.questions);
    EXPECT_EQ((std::vector<std::wstring>{L"Plugin Good Plug-in successfully installed "}), status.messages);
    EXPECT_EQ((std::vector<std::string>{"good.so"}), FolderFiles());
    EXPECT_EQ(goodBytes, ReadWholeFile(folder / "good.so"));
    // The mask also covers the set-id and sticky bits, so the mode must be exactly 0644.
    EXPECT_EQ(fs::perms(0644), fs::status(folder / "good.so").permissions() & fs::perms::mask);
    ASSERT_EQ((std::vector<std::string>{"good.so"}), Listed());
    EXPECT_TRUE(Plugins().GetPlugins()[0]->IsRunning());
    EXPECT_EQ(1u, JournalCount("Good Plug-in: init"));
    EXPECT_EQ(1, updated.calls);
    EXPECT_TRUE(TempFiles().empty()) << "the private download is gone";

    // Listed and enabled from now on.
    CoreImp::Get().GetConfiguration()->SaveOptions();
    // The option's key is the library's full path, not its file name.
    EXPECT_EQ(L"0", CoreImp::Get().GetConfiguration()->GetOptions().GetSection(L"plugins")->Get(sonvia::FromPath(folder / "good.so")));
}

TEST_F(PluginDownloads, AnUpdateWaitsForTheNextStart)
{
    // Installed before the start, so that the core has the library loaded when the update arrives.
    const fs::path installed = Install("good");
    // Other contents under the same name make the old and the new version distinguishable.
    Offer("good.so", plainBytes, key);
    StartOnline();
    ASSERT_TRUE(IsMapped(installed));

    EXPECT_TRUE(Plugins().DownloadPlugin(Url("good.so")));
    Plugins().WaitForDownload();
    EXPECT_EQ((std::vector<std::wstring>{L"For changes to take effect, you need to restart SONVIA"}), status.messages);
    // The new version is parked beside the loaded one under an added ".new".
    EXPECT_EQ(plainBytes, ReadWholeFile(folder / "good.so.new"));
    EXPECT_EQ(goodBytes, ReadWholeFile(installed)) << "the running library is untouched";
    EXPECT_TRUE(IsMapped(installed));
    EXPECT_EQ(1u, JournalCount("Good Plug-in: init"));
    EXPECT_EQ((std::vector<std::string>{"good.so"}), Listed());

    Stop();
    Start();
    // After the restart the parked file has taken the old one's place and no ".new" is left.
    EXPECT_EQ((std::vector<std::string>{"good.so"}), FolderFiles());
    ASSERT_EQ(1u, Plugins().GetPlugins().size());
    EXPECT_STREQ("Plain Plug-in", Plugins().GetPlugins()[0]->GetInfo()->GetName());
}

// Nothing that fails reaches the plug-ins folder, and the user is told.
TEST_F(PluginDownloads, WhatIsNotKept)
{
    struct Case {
        const char* name;
        std::function<void(PluginDownloads&)> arrange;
        bool update;            // a library of that name is installed already
        std::wstring message;   // "%s" stands for the target path
        bool requested;         // the library was asked for at all
    };
    // A wrong signature names the target path for a new library, but gives the general message for
    // an update. A signature that is absent or too long gives the general message too.
    const std::vector<Case> cases = {
        {"signed by someone else, new",
         [](PluginDownloads& t) { t.Offer("good.so", t.goodBytes, t.stranger); }, false, L"Plugin %s failed to load", true},
        {"signed by someone else, an update",
         [](PluginDownloads& t) { t.Offer("good.so", t.goodBytes, t.stranger); }, true, kFailed, true},
        {"signature of other bytes",
         [](PluginDownloads& t) {
             t.service.addFile("/plugins/good.so", t.goodBytes);
             t.service.addFile("/plugins/good.so.sig", t.key.Sign(t.plainBytes));
         },
         false, L"Plugin %s failed to load", true},
        {"no signature published",
         [](PluginDownloads& t) { t.service.addFile("/plugins/good.so", t.goodBytes); }, false, kFailed, true},
        {"a signature too long",
         [](PluginDownloads& t) {
             t.service.addFile("/plugins/good.so", t.goodBytes);
             // Begins with the right signature, so this fails only if the extra four characters
             // count.
             t.service.addFile("/plugins/good.so.sig", t.key.Sign(t.goodBytes) + "more");
         },
         false, kFailed, true},
        {"the library is missing", [](PluginDownloads& t) { t.service.addStatus("/plugins/good.so", 404); }, false,
         kFailed, true},
        {"the library is cut off",
         [](PluginDownloads& t) {
             t.service.addCutOff("/plugins/good.so", t.goodBytes.substr(0, 1000), t.goodBytes.size());
             t.service.addFile("/plugins/good.so.sig", t.key.Sign(t.goodBytes));
         },
         false, kFailed, true},
        {"no key configured",
         [](PluginDownloads& t) {
             t.settings["PluginPublicKey"] = "";
             t.Offer("good.so", t.goodBytes, t.key);
         },
         false, kFailed, false},
        {"a key that is no key",
         [](PluginDownloads& t) {
             // Drops two hex digits, one byte, which leaves the key too short. The download is
             // then refused before the library is requested.
             t.settings["PluginPublicKey"] = t.key.PublicHex().substr(2);
             t.Offer("good.so", t.goodBytes, t.key);
         },
         false, kFailed, false},
        {"the plug-ins folder is read-only",
         [](PluginDownloads& t) {
             t.Offer("good.so", t.goodBytes, t.key);
             t.readOnly = true;
         },
         false, L"Could not download requested plugin because you don't have correct permissions.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginDownloads& t = *this;
        c.arrange(t);
        if (c.update)
            Install("plain", "good.so");
        StartOnline();
        // Only now, because the steps before this may still need to write to the folder.
        if (readOnly)
            fs::permissions(folder, fs::perms(0555));
        const std::vector<std::string> before = FolderFiles();
        // The service lives through all cases and its counts add up, so only the growth from here
        // on tells about this case.
        const size_t requests = service.requestCount("/plugins/good.so");

        EXPECT_EQ(c.requested, Plugins().DownloadPlugin(Url("good.so"))) << "a download started";
        Plugins().WaitForDownload();
        std::wstring message = c.message;
        // Messages without the placeholder stay as they are.
        const size_t slot = message.find(L"%s");
        if (slot != std::wstring::npos)
            message.replace(slot, 2, sonvia::FromPath(folder / "good.so"));
        EXPECT_EQ((std::vector<std::wstring>{message}), status.messages);
        EXPECT_EQ(before, FolderFiles()) << "nothing new in the plug-ins folder";
        EXPECT_EQ(c.requested, service.requestCount("/plugins/good.so") > requests);
        EXPECT_TRUE(TempFiles().empty());
        EXPECT_EQ(c.update ? 1u : 0u, Plugins().GetPlugins().size());

        // Back to an empty folder and a fresh service tree for the next case.
        Stop();
        // Without write permission on the folder its entries could not be removed.
        fs::permissions(folder, fs::perms(0755));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The mode of a newly created folder depends on the process's umask, so it is set
        // explicitly.
        fs::permissions(folder, fs::perms(0755));
        readOnly = false;
        settings["PluginPublicKey"] = key.PublicHex();
        status.Clear();
        // Replaces both earlier answers. Otherwise the case without a published signature would
        // still find the one left by the case before it.
        service.addStatus("/plugins/good.so", 410);
        service.addStatus("/plugins/good.so.sig", 410);
    }
}

TEST_F(PluginDownloads, ANameThatIsNoPluginLibraryIsRefused)
{
    StartOnline();
    // In turn: no file name, an encoded slash that would lead out of the folder, a leading dot,
    // and a last extension other than .so.
    for (const char* path : {"/plugins/", "/plugins/..%2Fescape.so", "/plugins/.hidden.so", "/plugins/x.so.zip"}) {
        SCOPED_TRACE(path);
        status.Clear();
        EXPECT_FALSE(Plugins().DownloadPlugin(Helpers::FromUtf8(service.url(path))));
        EXPECT_EQ((std::vector<std::wstring>{kFailed}), status.messages);
    }
    EXPECT_TRUE(FolderFiles().empty());

    // An address in capitals still gives a file the scan finds.
    Offer("UPPER.SO", goodBytes, key);
    status.Clear();
    EXPECT_TRUE(Plugins().DownloadPlugin(Url("UPPER.SO")));
    Plugins().WaitForDownload();
    // The stem keeps its capitals; only the extension is lowered.
    EXPECT_EQ((std::vector<std::string>{"UPPER.so"}), FolderFiles());
    EXPECT_EQ((std::vector<std::wstring>{L"Plugin Good Plug-in successfully installed "}), status.messages);
}

TEST_F(PluginDownloads, ASilentServerHoldsNeitherTheCallerNorTheCloseAndOneDownloadRunsAtATime)
{
    service.addHanging("/plugins/good.so");
    StartOnline();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Plugins().DownloadPlugin(Url("good.so")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "the caller does not wait";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The call returns before the request reaches the service, so this polls for it, for ten
    // seconds at most.
    while (service.requestCount("/plugins/good.so") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(1u, service.requestCount("/plugins/good.so"));
    EXPECT_TRUE(Plugins().IsDownloading());

    EXPECT_FALSE(Plugins().DownloadPlugin(Url("good.so"))) << "a second one while the first runs";
    EXPECT_EQ((std::vector<std::wstring>{kFailed}), status.messages);
    EXPECT_EQ(1u, service.requestCount("/plugins/good.so"));

    const auto closing = std::chrono::steady_clock::now();
    Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(5)) << "the close ends the transfer";
    // The one message is still the refusal of the second download.
    EXPECT_EQ((std::vector<std::wstring>{kFailed}), status.messages) << "a stopped download tells nothing";
    EXPECT_TRUE(FolderFiles().empty());
    EXPECT_TRUE(TempFiles().empty());
    // Released only after the checks, so the quick close cannot be due to the service answering.
    service.releaseHanging();
}

}  // namespace
}  // namespace Sonvia::Testing
