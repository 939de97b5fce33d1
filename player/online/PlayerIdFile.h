#pragma once

#include <string>

namespace Sonvia::Services {

// The per-installation player id, kept in a package container ("SONVIA.dat")
// whose first entry, "id", holds the id's text (a lower-case GUID, UTF-8).
class PlayerIdFile {
public:
    struct Result {
        std::wstring id;
        bool created = false;  // a new id was made during this call
    };

    // Reads the id from the file. Without a file, or with one that cannot be
    // read or holds no id, makes a new id and writes it; an unusable file is
    // first set aside as "<path>.save" (replacing an older one), and the log
    // says why and where it was kept (one that cannot be moved stays as it is,
    // and the new id serves this run). A failure to write the new file is
    // logged; the new id is used all the same. While the
    // package key settings are malformed the file is left as it is and a new
    // id serves this run.
    static Result Load(const std::wstring& path);
};

}  // namespace Sonvia::Services
