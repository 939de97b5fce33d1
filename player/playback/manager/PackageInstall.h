#pragma once

#include "ReadWatch.h"
#include "SkinPackageInfo.h"
#include "metadata/MetaMap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Sonvia::IO {
class PackageManifest;
class ZipContainer;
}

namespace Sonvia::Services {

class Library;

// One add-on package installed away from the GUI thread: checked whole as
// PlaylistManager::CheckPackage checks it, its songs written into
// <Music>/SONVIA/<package name> (their tags read) and its Echoverses into
// the skins folder, then in one short transaction, through a library
// connection of its own, the songs' and the Echoverses' rows and the new
// playlist of the package's entries, so that it appears whole or not at all.
// A failure, and a stop (the watch's), undoes all it made: no file, folder,
// row or playlist of it stays; so does a song or Echoverse it wrote that the
// library does not record. Files and Echoverses that were there already stay
// and are used (an Echoverse there must be one the library can record). The
// owner reads the results once Run has returned.
class PackageInstall {
public:
    struct Services {
        // <Music>/<application folder>, the skins folder, and where the
        // check makes its copies of the package's Echoverses.
        std::wstring musicFolder;
        std::wstring skinsFolder;
        std::wstring tempFolder;
        std::uint64_t entryLimit = 0;
        // The tags of a song file written; on Run's thread.
        std::function<void(const std::wstring& file, API::MetaMap& tags)> readTags;
        // What the library records of an Echoverse package; on Run's
        // thread. Throws when the package cannot be read.
        SkinPackageReader readEchoverse;
        // Why an Echoverse package (a file open at a descriptor) is not
        // whole, as the Echoverse manager checks one; on Run's thread.
        std::function<std::wstring(int descriptor, const IO::ReadWatch* watch)> checkEchoverse;
        // Looked at all along: a stop ends the work at its next piece.
        IO::ReadWatch watch;
        // Told as the work goes: "check", "install", then each entry written.
        std::function<void(const std::wstring& step)> step;
    };

    // shownAs: the package as the user knows it (its address), "" for the file.
    PackageInstall(std::wstring path, std::wstring shownAs);

    void Run(Library& library, const Services& services);

    // The reading's check of an Echoverse by `check`: it stops with `watch`
    // (when given), and what it reads of the copy is not counted again.
    static std::function<std::wstring(int descriptor)> EchoverseCheckOf(
        const std::function<std::wstring(int descriptor, const IO::ReadWatch* watch)>& check,
        const IO::ReadWatch* watch);

    const std::wstring& GetPath() const { return mPath; }
    // The new playlist; -1 when none was made.
    int GetPlaylistId() const { return mPlaylistId; }
    // Why nothing was installed, as the user is told; empty when the
    // package was installed or the work was stopped.
    const std::wstring& GetRefusal() const { return mRefusal; }
    bool WasStopped() const { return mStopped; }
    // The Echoverse packages it put into the skins folder.
    const std::vector<std::wstring>& GetEchoverses() const { return mEchoverses; }

private:
    // What it made, undone when it fails.
    struct Made {
        std::vector<std::wstring> folders;  // outermost first
        std::vector<std::wstring> files;
    };
    // A song file of the package, with its tags when it has no row yet.
    struct Song {
        std::wstring path;
        std::wstring entry;
        bool known = false;
        API::MetaMap tags;
    };

    // Unpacks the entries the manifest names; why the package is refused ("" when whole).
    std::wstring Unpack(IO::ZipContainer& container, IO::PackageManifest& manifest, const std::wstring& songFolder,
                        const Services& services);
    // The rows and the playlist, in one transaction.
    void Record(Library& library, IO::PackageManifest& manifest, const std::wstring& songFolder,
                const Services& services);
    void Undo(Library& library);
    std::wstring Refused(bool opened, const std::wstring& why) const;

    std::wstring mPath;
    std::wstring mShown;
    Made mMade;
    std::vector<Song> mSongs;
    std::vector<std::wstring> mEchoverses;
    std::vector<std::wstring> mEchoverseEntries;  // the package's names of mEchoverses
    int mPlaylistId = -1;
    std::wstring mRefusal;
    bool mStopped = false;
};

}  // namespace Sonvia::Services
