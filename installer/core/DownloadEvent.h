#pragma once

#include <cstdint>
#include <string>

namespace sonvia::installer {

// What a download's worker thread reports to the view's thread.
struct DownloadEvent {
    enum class Kind { Response, Data, Finished, Failed };

    Kind kind = Kind::Data;
    uint64_t download = 0;      // which download, so reports of a cancelled one can be told apart
    int64_t length = 0;         // Response: expected size, -1 when not announced; Data: bytes received
    int code = 0;               // Failed: libcurl's code
    std::string description;    // Failed: libcurl's text for it
    std::string sha256;         // Finished: the received file's digest
};

} // namespace sonvia::installer
