// Installing the AAC decoder add-on: the add-on this project builds, served
// from 127.0.0.1, checked against its SHA-256 digest and put in place.
#include "FileSystemPath.h"
#include "logic/AacDecoderInstaller.h"

#include "WebClient.h"
#include "helpers/Utf8Text.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Sonvia::UI::Panels {
namespace {

namespace fs = std::filesystem;
using Result = AacDecoderInstaller::Result;

// A file that cannot be opened gives an empty string, so callers that need the content check that
// it is not empty.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Writes the high half of each byte first, so a byte of 0xa7 becomes "a7" and 32 bytes become 64
// lower-case digits. The digest is dereferenced directly, so the file has to be readable.
std::wstring HexDigest(const fs::path& path)
{
    const auto digest = AacDecoderInstaller::FileSha256(sonvia::FromPath(path));
    std::wstring text;
    const wchar_t* digits = L"0123456789abcdef";
    for (unsigned char byte : *digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Gives each test its own application and temporary folders and a local server that hands out the
// real add-on. Tests steer the server through serve and read from requests whether anything was
// fetched.
class DecoderInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/aac-install-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        root = pattern;
        application = root / "application";
        temporary = root / "temp";
        fs::create_directories(application);
        fs::create_directories(temporary);
        addon = ReadWhole(SONVIA_AAC_ADDON);
        ASSERT_FALSE(addon.empty());
        server.route("/installer/libbass_aac.so", [this](const sonvia::test::HttpRequest&,
                                                        sonvia::test::HttpReply& reply) {
            ++requests;
            if (serve)
                reply.sendResponse(200, addon, "application/octet-stream");
            else
                reply.sendResponse(404, "gone");
        });
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a failed clean-up cannot fail the test.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Builds a fresh installer on each call, so nothing but the files on disk carries over from
    // one attempt to the next. The download goes through the real web client to the local server.
    AacDecoderInstaller Installer(const std::wstring& digest)
    {
        AacDecoderInstaller::Places places{sonvia::FromPath(application), sonvia::FromPath(temporary),
                                           Helpers::FromUtf8(server.url("/installer")), digest};
        return AacDecoderInstaller(places, [](const std::wstring& url, const std::wstring& path) {
            Net::WebClient client(true);
            return client.DownloadFile(url, path);
        });
    }
    std::wstring RightDigest() const { return HexDigest(SONVIA_AAC_ADDON); }
    fs::path Installed() const { return application / "libbass_aac.so"; }
    fs::path Downloaded() const { return temporary / "libbass_aac.so"; }
    // Names in the application folder besides the add-on.
    int Strays() const
    {
        // Counts whatever a copy might leave beside the add-on, such as a partly written file
        // under another name.
        int count = 0;
        for (const auto& entry : fs::directory_iterator(application))
            count += entry.path().filename() != "libbass_aac.so" ? 1 : 0;
        return count;
    }

    fs::path root;
    fs::path application;
    fs::path temporary;
    std::string addon;
    sonvia::test::LocalHttpServer server;
    // Atomic because the route's handler may run on a different thread from the test that sets and
    // reads these.
    std::atomic<int> requests{0};
    std::atomic<bool> serve{true};
};

// Follows one complete install: a single request, the same bytes in the application folder, and
// neither the download nor a helper file left over.
TEST_F(DecoderInstall, ADownloadThatPassesTheCheckIsInstalledAndTheDownloadRemoved)
{
    AacDecoderInstaller installer = Installer(RightDigest());
    EXPECT_FALSE(installer.IsInstalled());
    EXPECT_EQ(Helpers::FromUtf8(server.url("/installer/libbass_aac.so")), installer.GetDownloadUrl());
    EXPECT_EQ(Result::Installed, installer.Install());
    EXPECT_TRUE(installer.IsInstalled());
    EXPECT_EQ(addon, ReadWhole(Installed()));
    EXPECT_FALSE(fs::exists(Downloaded()));
    EXPECT_EQ(1, requests.load());
    EXPECT_EQ(0, Strays());
    // The installed file must also carry the owner's execute permission, which a plainly written
    // file would not get.
    EXPECT_NE(0u, static_cast<unsigned>(fs::status(Installed()).permissions() & fs::perms::owner_exec));
}

TEST_F(DecoderInstall, WhatFailsTheCheckOrTheDownloadIsNotInstalledAndNotKept)
{
    struct Case {
        const char* name;
        bool serve;
        std::wstring digest;
        Result result;
        int requests;
    };
    // Changing one digit keeps the length and the alphabet valid, so this digest gets as far as
    // the comparison with the download and fails there. A malformed one is turned down earlier, as
    // NoChecksum without a request.
    std::wstring wrong = RightDigest();
    wrong[0] = wrong[0] == L'0' ? L'1' : L'0';
    std::wstring upper = RightDigest();
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    // Without a digest to check against nothing is fetched at all.
    const Case cases[] = {
        {"not found", false, RightDigest(), Result::DownloadFailed, 1},
        {"wrong digest", true, wrong, Result::DownloadFailed, 1},
        {"no digest configured", true, L"", Result::NoChecksum, 0},
        {"digest too short", true, RightDigest().substr(1), Result::NoChecksum, 0},
        {"digest with a space", true, L" " + RightDigest().substr(1), Result::NoChecksum, 0},
        {"digest not hex", true, L"z" + RightDigest().substr(1), Result::NoChecksum, 0},
    };
    // Every row must leave both folders without the add-on, as the next row starts from them. The
    // counter is reset so that each row sees its own requests only.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve = c.serve;
        requests = 0;
        EXPECT_EQ(c.result, Installer(c.digest).Install());
        EXPECT_FALSE(fs::exists(Installed()));
        EXPECT_FALSE(fs::exists(Downloaded()));
        EXPECT_EQ(c.requests, requests.load());
        EXPECT_EQ(0, Strays());
    }
    serve = true;
    EXPECT_EQ(Result::Installed, Installer(upper).Install()) << "either letter case";

    // A copy kept from an earlier attempt stays until it can be checked.
    fs::remove(Installed());
    // With no digest the file can be neither accepted nor condemned, so Install has to return
    // before it touches the download.
    WriteWhole(Downloaded(), "kept");
    EXPECT_EQ(Result::NoChecksum, Installer(L"").Install());
    EXPECT_EQ("kept", ReadWhole(Downloaded()));
}

TEST_F(DecoderInstall, AFailedCopyKeepsTheDownloadWhichTheNextAttemptUsesWithoutDownloading)
{
    // Something that cannot be replaced stands where the add-on goes.
    fs::create_directories(Installed() / "busy");
    // A folder with something in it cannot be replaced by a file, so the copy fails after the
    // download has already passed its check.
    EXPECT_EQ(Result::CopyFailed, Installer(RightDigest()).Install());
    EXPECT_FALSE(Installer(RightDigest()).IsInstalled()) << "a folder of that name is no add-on";
    EXPECT_TRUE(fs::exists(Downloaded()));
    EXPECT_EQ(0, Strays()) << "no half-written file left behind";
    EXPECT_EQ(1, requests.load());

    // With the obstacle gone and the server answering 404, only the kept download can make this
    // attempt succeed. The request count staying at 1 confirms it.
    fs::remove_all(Installed());
    serve = false;
    EXPECT_EQ(Result::Installed, Installer(RightDigest()).Install());
    EXPECT_EQ(1, requests.load());
    EXPECT_EQ(addon, ReadWhole(Installed()));

    // A kept file is checked like a download: a damaged one is deleted.
    WriteWhole(Downloaded(), "damaged");
    // A kept file that fails the check reports DownloadFailed like a bad download, and this
    // attempt does not go on to fetch a new one. The deletion clears the way for a later attempt
    // to download.
    EXPECT_EQ(Result::DownloadFailed, Installer(RightDigest()).Install());
    EXPECT_FALSE(fs::exists(Downloaded()));
    EXPECT_EQ(1, requests.load()) << "not fetched again once kept";
}

TEST_F(DecoderInstall, TheInstalledFileIsReplacedNotOverwritten)
{
    WriteWhole(Installed(), "old add-on");
    // The stream is opened before the install and read after it. It still yields the old bytes
    // only if the new add-on arrives as a separate file that takes over the name; writing into the
    // existing file would change what this reader sees.
    std::ifstream open(Installed(), std::ios::binary);
    EXPECT_EQ(Result::Installed, Installer(RightDigest()).Install());
    std::string old((std::istreambuf_iterator<char>(open)), std::istreambuf_iterator<char>());
    EXPECT_EQ("old add-on", old) << "a reader of the old file keeps reading it whole";
    EXPECT_EQ(addon, ReadWhole(Installed()));
}

TEST_F(DecoderInstall, AnApplicationFolderThatCannotBeWrittenStopsBeforeDownloading)
{
    // The download function claims success without writing a file, so NoPermission can only come
    // from the check of the application folder.
    AacDecoderInstaller missing({sonvia::FromPath(root / "no-such-folder"), sonvia::FromPath(temporary),
                                 Helpers::FromUtf8(server.url("/installer")), RightDigest()},
                                [](const std::wstring&, const std::wstring&) { return true; });
    EXPECT_EQ(Result::NoPermission, missing.Install());
    // Root may write regardless of the permission bits, so this half would not see a refusal when
    // run as root.
    if (::geteuid() != 0) {
        fs::permissions(application, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(Result::NoPermission, Installer(RightDigest()).Install());
        // Write permission has to come back before TearDown, which could not delete entries from
        // the folder otherwise.
        fs::permissions(application, fs::perms::owner_all);
    }
    EXPECT_EQ(0, requests.load());
    EXPECT_FALSE(fs::exists(Downloaded()));
}

}  // namespace
}  // namespace Sonvia::UI::Panels
