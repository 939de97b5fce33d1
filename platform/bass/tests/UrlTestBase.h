#pragma once

#include <cstdlib>
#include <string>

#include "BassTestBase.h"
#include "LocalHttpServer.h"

namespace sonvia::bass::test {

// BASS with the network options the decoder module sets (no pre-buffer), a
// few seconds of time-out, and a server of the test's own.
class UrlTestBase : public BassTestBase {
protected:
    static constexpr DWORD kStreamFlags = BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE | BASS_STREAM_STATUS;

    static void SetUpTestSuite()
    {
        // A proxy set for the machine must not come between the tests and their server.
        setenv("no_proxy", "127.0.0.1", 1);
    }

    void SetUp() override
    {
        BassTestBase::SetUp();
        setNetwork(5000, 0);
        BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 6000);
        BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
    }

    static void setNetwork(DWORD timeoutMs, DWORD readTimeoutMs)
    {
        BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, timeoutMs);
        BASS_SetConfig(BASS_CONFIG_NET_READTIMEOUT, readTimeoutMs);
    }

    HSTREAM open(const std::string& path, DOWNLOADPROC* proc = nullptr, void* user = nullptr,
                 DWORD flags = kStreamFlags)
    {
        const HSTREAM stream = BASS_StreamCreateURL(server.url(path).c_str(), 0, flags, proc, user);
        EXPECT_NE(stream, 0u) << path << ": error " << BASS_ErrorGetCode();
        return stream;
    }

    LocalHttpServer server;
};

} // namespace sonvia::bass::test
