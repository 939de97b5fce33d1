#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "bass.h"

namespace sonvia::bass::test {

// An MP3 file of a few seconds with a large ID3v2 tag in front (title "Song",
// artist "Artist"), written once per process.
struct TaggedMp3 {
    std::string path;
    std::vector<unsigned char> bytes;
    size_t tagBytes = 0;
};
const TaggedMp3& taggedMp3();

// The audio frames of that file without tag and header frame, as a station
// sends them over and over, and the same bytes repeated `loops` times in a
// file (for decoding them with the file decoder).
const std::vector<unsigned char>& liveLoop();
std::string liveLoopFile(int loops);

// How a file is served.
struct Delivery {
    static constexpr size_t kNever = std::numeric_limits<size_t>::max();

    size_t chunkBytes = 64 * 1024;
    std::chrono::milliseconds delay{0}; // before every chunk
    // Stops at this byte until *release is set.
    size_t holdAt = kNever;
    const std::atomic<bool>* release = nullptr;
    // Breaks off after this byte: closes the connection, or goes silent with it open.
    size_t endAt = kNever;
    bool silentAtEnd = false;
    bool announceLength = true;
    // Set once the client has closed the connection after the last byte: it
    // has taken them all. A test that decodes faster than real time waits
    // for it, or its decoder may overtake a download starved of CPU.
    std::atomic<bool>* taken = nullptr;
};
HttpHandler serveBytes(std::vector<unsigned char> bytes, std::string contentType, Delivery delivery = {});

// A station: an "ICY 200 OK" answer (or another status line) with
// "icy-name", then liveLoop() for ever
// in pieces of chunkBytes, with a metadata block after every `interval` audio
// bytes when the client asks for metadata: title k in block k * titleEvery,
// empty blocks between and after the last title.
struct Station {
    std::string status = "ICY 200 OK";
    std::string name = "Test Radio";
    size_t interval = 8192;
    std::vector<std::string> titles;
    size_t titleEvery = 3;
    size_t chunkBytes = 1000;
    std::chrono::milliseconds delay{0};
    size_t endAt = Delivery::kNever; // audio bytes after which the station hangs up
    // Stops before this audio byte until *release is set.
    size_t holdAt = Delivery::kNever;
    const std::atomic<bool>* release = nullptr;
};
HttpHandler serveStation(Station station);

// Reads a URL stream until it says it has stopped, waiting while it is
// stalled; bounded in rounds and time.
struct StreamRead {
    std::vector<float> samples;
    bool stalled = false;     // BASS_ChannelIsActive said so at least once
    bool failedRead = false;  // a read failed while the stream was not stopped
    bool stopped = false;     // it ended within the bounds
};
StreamRead readStream(HSTREAM stream, size_t maxSamples = std::numeric_limits<size_t>::max(),
                      DWORD chunkBytes = 32768, std::chrono::seconds limit = std::chrono::seconds(20));

// Polls until condition holds, at most `limit`; whether it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

// The whole of a file as the file decoder gives it.
std::vector<float> decodeFile(const std::string& path);

} // namespace sonvia::bass::test
