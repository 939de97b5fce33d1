/*
 * Runs the tests' server handlers on a local socket pair instead of a network port and keeps the
 * bytes they write as seeds. ResponseSeedCorpus() sets up four answers, has captured() record them
 * one after another, and makes three seeds from each recording whose data differ only in the cut
 * byte, twelve in all.
 */
#include "ResponseSeedCorpus.h"

#include <atomic>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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
    // Reading goes on while the handler runs: a socket buffer is finite, so joining first could
    // leave the handler stuck in a send. The loop ends because the thread shuts down its writing
    // side.
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(ends[1], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(got));
    server.join();
    close(ends[0]);
    close(ends[1]);
    return bytes;
}

} // namespace

std::vector<std::pair<std::string, std::string>> ResponseSeedCorpus()
{
    Station station;
    station.interval = 200;
    station.titleEvery = 2;
    station.titles = {"StreamTitle='Artist - Song';StreamUrl='';", "StreamTitle='Caf\xC3\xA9 ''Quoted''';"};
    // 1800 / 200 gives nine metadata blocks: blocks 0 and 2 carry the titles, the others are
    // empty.
    station.endAt = 1800;
    Station asHttp = station;
    asHttp.status = "HTTP/1.0 200 OK";
    Station refusing = station;
    refusing.status = "ICY 404 Resource Not Found";
    const std::vector<unsigned char>& mp3 = taggedMp3().bytes;
    Delivery start;
    // The head announces 4000 bytes, but the body breaks off after 1500.
    start.endAt = 1500;
    struct Answer {
        const char* name;
        HttpHandler handler;
        bool icyAnswer;
    };
    const Answer answers[] = {
        {"station", serveStation(station), true},
        {"station-http", serveStation(asHttp), false},
        {"station-refusing", serveStation(refusing), true},
        {"file-start", serveBytes(std::vector<unsigned char>(mp3.begin(), mp3.begin() + 4000), "audio/mpeg", start),
         false},
    };
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const Answer& answer : answers) {
        const std::string bytes = captured(answer.handler, "Icy-MetaData: 1\r\n");
        // Cuts of one byte, of up to 32 and of up to 2048 bytes.
        for (const int cut : {0, 5, 11}) {
            std::string input;
            input += static_cast<char>(answer.icyAnswer ? 1 : 0);
            input += static_cast<char>(cut);
            seeds.emplace_back(std::string(answer.name) + "-" + std::to_string(cut), input + bytes);
        }
    }
    return seeds;
}

} // namespace sonvia::bass::test
