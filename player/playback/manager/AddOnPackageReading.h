#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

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
// whole, each Echoverse read as the Echoverse manager reads one; a song the
// manifest names that the package lacks refuses it, and so does an entry of
// its playlist that names a song or Echoverse by what is no plain file name.
class AddOnPackageReading {
public:
    // What an entry's data is given to: its entry name, whether it is an
    // Echoverse package, and its data; false when the data is damaged.
    using EntryUse = std::function<bool(const std::wstring& name, bool echoverse, wxInputStream& data)>;
    // Why the Echoverse package file open at the descriptor is no whole
    // Echoverse ("" when it is one).
    using EchoverseCheck = std::function<std::wstring(int descriptor)>;

    // The names the playlist gives, which an install looks for, and the
    // name of the folder its songs go into. Each Echoverse is inflated into
    // a file without a name in `copyFolder` (or in memory) and checked
    // there before `use` sees it.
    AddOnPackageReading(Playlist& playlist, const std::wstring& folderName, EchoverseCheck checkEchoverse,
                        std::wstring copyFolder);

    // Reads the container's remaining entries: each named entry no larger
    // than `limit` goes to `use`. Why the package is refused ("" when whole).
    std::wstring Read(IO::ZipContainer& container, std::uint64_t limit, const EntryUse& use) const;

    // The files an install of it writes at most: its songs in `songFolder`,
    // its Echoverses as "<name>.sns" in `skinsFolder`.
    std::vector<std::wstring> SongTargets(const std::wstring& songFolder) const;
    std::vector<std::wstring> EchoverseTargets(const std::wstring& skinsFolder) const;

    // Reads the data through: false when it does not inflate whole with its CRC.
    static bool ReadThrough(wxInputStream& data);

private:
    // An Echoverse entry: checked on a copy of its own, then given to `use` from there.
    std::wstring ReadEchoverse(const std::wstring& name, wxInputStream& data, const EntryUse& use) const;

    std::wstring mFolderName;
    EchoverseCheck mCheckEchoverse;
    std::wstring mCopyFolder;
    std::wstring mRefusedItem;  // why an entry of the playlist refuses the package
    std::set<std::wstring> mSongs;
    std::set<std::wstring> mEchoverses;  // file names without extension
};

}  // namespace Sonvia::Services
