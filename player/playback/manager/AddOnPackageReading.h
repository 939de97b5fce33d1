#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class wxInputStream;

namespace Sonvia::IO {
class ZipContainer;
}

namespace Sonvia::Services {

class Playlist;

// The one reading of an add-on package's entries after its manifest, shared
// by its check and its install so that what one passes the other takes:
// only the entries the manifest names are read (its songs, and the
// Echoverses of its entries), each at most a limit in size and inflated
// whole; a song the manifest names that the package lacks refuses it.
class AddOnPackageReading {
public:
    // What an entry's data is given to: its entry name, whether it is an
    // Echoverse package, and its data; false when the data is damaged.
    using EntryUse = std::function<bool(const std::wstring& name, bool echoverse, wxInputStream& data)>;

    // The names the playlist gives, which an install looks for, and the
    // name of the folder its songs go into. Names that are no plain file
    // name are not taken (the install passes them over).
    AddOnPackageReading(Playlist& playlist, const std::wstring& folderName);

    // Reads the container's remaining entries: each named entry no larger
    // than `limit` goes to `use`. Why the package is refused ("" when whole).
    std::wstring Read(IO::ZipContainer& container, std::uint64_t limit, const EntryUse& use) const;

    // Reads the data through: false when it does not inflate whole with its CRC.
    static bool ReadThrough(wxInputStream& data);

private:
    std::wstring mFolderName;
    std::set<std::wstring> mSongs;
    std::set<std::wstring> mEchoverses;  // file names without extension
};

}  // namespace Sonvia::Services
