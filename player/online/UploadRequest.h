#pragma once

#include <string>

namespace Sonvia::Services {

// One file waiting in the upload queue.
struct UploadRequest {
    enum Kind : int { Echoverse = 0, Playlist = 1 };

    std::wstring name;     // the Echoverse's library name or the playlist's name
    std::wstring path;     // the file to send
    bool isPrivate = false;
    std::wstring address;  // the form address the file is posted to
    Kind kind = Echoverse; // a playlist file is temporary: deleted after its post
};

}  // namespace Sonvia::Services
