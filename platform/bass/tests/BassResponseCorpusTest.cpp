// Answers of the tests' own servers (stations with titles, a refusing
// station, a file) captured as they go over the wire, run through the
// header parser and the metadata splitter in many cuts, and kept as the
// seeds of the response fuzzer.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "FuzzOneResponse.h"
#include "FuzzSeeds.h"
#include "UrlFixtures.h"

namespace sonvia::bass::test {
namespace {

// What a handler sends for a request with these header lines.
std::string captured(const HttpHandler& handler, const std::string& requestHeaders)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return {};
    std::atomic<bool> stopping{false};
    std::thread server([&] {
        HttpReply reply(ends[0], stopping);
        handler(HttpRequest{"/", requestHeaders}, reply);
        shutdown(ends[0], SHUT_WR);
    });
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(ends[1], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(got));
    server.join();
    close(ends[0]);
    close(ends[1]);
    return bytes;
}

TEST(BassResponseCorpus, CapturedAnswersSplitAlikeInEveryCut)
{
    Station station;
    station.interval = 200;
    station.titleEvery = 2;
    station.titles = {"StreamTitle='Artist - Song';StreamUrl='';", "StreamTitle='Caf\xC3\xA9 ''Quoted''';"};
    station.endAt = 1800;
    Station asHttp = station;
    asHttp.status = "HTTP/1.0 200 OK";
    Station refusing = station;
    refusing.status = "ICY 404 Resource Not Found";
    const std::vector<unsigned char>& mp3 = taggedMp3().bytes;
    Delivery start;
    start.endAt = 1500;
    struct Seed {
        const char* name;
        HttpHandler handler;
        bool icyAnswer;
    };
    const Seed seeds[] = {
        {"station", serveStation(station), true},
        {"station-http", serveStation(asHttp), false},
        {"station-refusing", serveStation(refusing), true},
        {"file-start", serveBytes(std::vector<unsigned char>(mp3.begin(), mp3.begin() + 4000), "audio/mpeg", start),
         false},
    };
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const std::string answer = captured(seed.handler, "Icy-MetaData: 1\r\n");
        ASSERT_GT(answer.size(), 100u);
        for (int cut = 0; cut < 256; ++cut) {
            std::string input;
            input += static_cast<char>(seed.icyAnswer ? 1 : 0);
            input += static_cast<char>(cut);
            input += answer;
            const std::string broken =
                fuzz::runOneResponse(reinterpret_cast<const uint8_t*>(input.data()), input.size());
            ASSERT_EQ("", broken) << "cut " << cut;
            if (cut % 64 == 5)
                KeepFuzzSeed("http_response_fuzzer", std::string(seed.name) + "-" + std::to_string(cut), input);
        }
    }
}

} // namespace
} // namespace sonvia::bass::test
