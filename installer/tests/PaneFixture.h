/*
 * Runs a real pane against fakes, a local HTTP server and a temporary folder, and offers helpers
 * to inspect what it leaves on disk. A test adjusts the configuration, texts or fake answers, sets
 * up the server, calls makePane and then continueAndWait. The download's reports are handled on
 * the test's own thread, inside runUntil, so nothing the pane does in response to them happens
 * between those calls.
 */
#pragma once

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Corvish.h"
#include "FakeInstaller.h"
#include "LocalHttpServer.h"

namespace sonvia::installer::test {

using sonvia::bass::test::HttpReply;
using sonvia::bass::test::HttpRequest;
using sonvia::bass::test::LocalHttpServer;

// Writes each byte as two digits, high half first, so 0x0f becomes "0f" and the 32 bytes always
// give 64 characters.
inline std::string sha256Hex(const std::string& data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Names of what a folder holds.
inline std::set<std::string> entries(const std::filesystem::path& folder)
{
    // A set makes the result independent of the order in which the folder is listed. A missing
    // folder throws instead of looking empty.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Keeps the nine permission bits and drops set-id and sticky bits, so 01777 reads as 0777.
inline unsigned mode(const std::filesystem::path& path)
{
    return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777u;
}

// A pane with a fake host and view, its folders under a private temporary
// folder, and the add-on served by a local HTTP server.
class PaneFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds kPatience{30};

    PaneFixture()
    {
        char pattern[] = "/tmp/sonvia-installer-test-XXXXXX";
        mTemporary = ::mkdtemp(pattern);
        base = mTemporary + "/sonvia_installer_";
        // Pseudo-random bytes from a fixed seed, the same in every run. Unsigned arithmetic wraps
        // by definition, and the top eight bits are taken because the low bits of such a generator
        // repeat after short periods.
        payload.resize(150000);
        uint32_t state = 12345;
        for (char& byte : payload) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        configuration.downloadServer = server.url("");
        // This is the digest of payload; a test that serves another body offers one that doesn't
        // match it.
        configuration.aacDecoderSha256 = sha256Hex(payload);
        configuration.folderBase = base;
        configuration.connectTimeoutSeconds = 10;
    }

    ~PaneFixture() override
    {
        // The pane goes first, before the folders it works in are removed.
        pane.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mTemporary, ignored);
    }

    // The returned reference is valid until the next makePane or the end of the test. The callback
    // writes to this fixture's log.
    Corvish& makePane()
    {
        pane = std::make_unique<Corvish>(host, view, configuration, texts,
                                         [this](const std::string& line) { log.push_back(line); });
        return *pane;
    }

    std::string folder(int number) const { return base + std::to_string(number); }
    std::string addon(int number) const { return folder(number) + "/" + Corvish::kAddonFileName; }

    // Serves the add-on whole with its length.
    void serveWhole(const std::string& body)
    {
        // The body is captured by copy, because the handler runs after this method has returned.
        server.route(Corvish::kAddonPath, [body](const HttpRequest&, HttpReply& reply) {
            reply.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
            reply.send(body);
        });
    }

    // Continue with the answer yes (or no), then drain the download's
    // reports until the pane has moved on or shown another alert.
    [[nodiscard]] bool continueAndWait()
    {
        // Counted before Continue, so alerts and moves from earlier calls don't end the wait. When
        // no folder can be made, the alert has already come up during ShouldExitPane and the first
        // check succeeds.
        const size_t alerts = view.alerts.size();
        const int moves = host.nextPaneCalls;
        EXPECT_FALSE(pane->ShouldExitPane(PaneDirection::Forward));
        return runUntil([&] {
            return !pane->Downloading() && (view.alerts.size() > alerts || host.nextPaneCalls > moves);
        });
    }

    // Handles reports as they come until `done` holds; false when it never does.
    template <typename Condition>
    [[nodiscard]] bool runUntil(Condition done)
    {
        // The steady clock isn't affected by changes to the system time.
        const auto end = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            // Reports are handled before the condition is checked, and the condition before the
            // deadline, so a result that arrives late but is there still counts.
            pane->ProcessDownloadEvents();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= end) {
                ADD_FAILURE() << "the pane never got there";
                return false;
            }
            // The wait is bounded so that the deadline is looked at even when no report comes.
            pane->Events().WaitForEvent(std::chrono::milliseconds(200));
        }
    }

    // Compares whole lines; part of a line doesn't match.
    bool logged(const std::string& line) const
    {
        for (const std::string& entry : log) {
            if (entry == line)
                return true;
        }
        return false;
    }

    std::string mTemporary;
    std::string base;
    std::string payload;
    LocalHttpServer server;
    FakeHost host;
    FakeView view;
    TextTable texts;
    PaneConfiguration configuration;
    std::vector<std::string> log;
    // Declared last and therefore destroyed first, while the log its callback writes to still
    // exists.
    std::unique_ptr<Corvish> pane;
};

} // namespace sonvia::installer::test
