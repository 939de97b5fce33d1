#pragma once

#include "Library.h"
#include "ReadWatch.h"
#include "manager/PackageFiles.h"
#include "SkinPackageInfo.h"
#include "metadata/MetaMap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Sonvia::IO {
class PackageManifest;
class ZipContainer;
}

namespace Sonvia::Services {

class AddOnPackageReading;
class InstallList;

// One add-on package installed away from the GUI thread: checked whole as
// PlaylistManager::CheckPackage checks it, its songs written into
// <Music>/SONVIA/<package name> (their tags read) and its Echoverses into
// the skins folder, then, through a library connection of its own, the
// songs' and the Echoverses' rows and the new playlist of the package's
// entries, in short steps (a transaction each, none waiting for the disk; a
// connection that waited for one gets a turn after it), so that a write of
// the window never waits for more than one step. The playlist is told to the owner (building) before any
// other connection can see it, so that it is kept out of view until Run has
// returned: it is whole or gone then.
// A failure, and a stop (the watch's), undoes all it made: no file, folder,
// row or playlist of it stays; so does a song or Echoverse it wrote that the
// library does not record. Files and Echoverses that were there already stay
// and are used (an Echoverse there must be one the library can record).
// What it makes is named first in an InstallList on the disk, which goes once
// the install is recorded or undone: an install the program did not see to
// its end is undone at the next start (UnfinishedInstalls), and one whose
// undo could not remove all its rows before the next install begins. An undo
// removes only what the install made, by the ids and file identities it
// recorded: a file that took a name it placed stays, and so does one whose
// bytes changed since. The owner reads the results once Run has returned.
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
        // Told as the work goes: "check", "install", then each entry
        // written, then "recorded" after each step of rows.
        std::function<void(const std::wstring& step)> step;
        // Where the list of what it makes is kept (InstallList::FolderOf).
        std::wstring listFolder;
        // The new playlist's id, on Run's thread, before its row is seen by
        // another connection; may be empty.
        std::function<void(int playlistId)> building;
    };

    // shownAs: the package as the user knows it (its address), "" for the file.
    PackageInstall(std::wstring path, std::wstring shownAs);
    ~PackageInstall();
    PackageInstall(const PackageInstall&) = delete;
    PackageInstall& operator=(const PackageInstall&) = delete;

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

    // Removes the rows an install made (those that are still the rows it
    // made), in steps as it writes them; how many went. Throws Exception
    // when the library fails, `rows` left with those not removed.
    static std::size_t RemoveRows(Library& library, std::vector<Library::MadeRow>& rows);

private:
    // A file it placed, as it was then.
    struct Placed {
        std::wstring path;
        PackageFiles::Identity identity;
    };
    // What it made, undone when it fails.
    struct Made {
        std::vector<std::wstring> folders;  // outermost first
        std::vector<Placed> files;
        std::vector<Library::MadeRow> rows;  // committed
    };
    // The temporary file made for a file it may write, until it is used.
    struct Temporary {
        std::wstring path;
        PackageFiles::Identity identity;
    };
    // A song file of the package, with its tags when it has no row yet.
    struct Song {
        std::wstring path;
        std::wstring entry;
        bool known = false;
        API::MetaMap tags;
    };

    // Unpacks the entries the manifest names; why the package is refused ("" when whole).
    std::wstring Unpack(Library& library, IO::ZipContainer& container, IO::PackageManifest& manifest,
                        const std::wstring& songFolder, const Services& services);
    // Names in the list, then makes, the song folder (and those above it);
    // names every file the reading may write that is not there yet, and the
    // rows the install may add.
    void Prepare(Library& library, IO::PackageManifest& manifest, const AddOnPackageReading& reading,
                 const std::wstring& songFolder, const Services& services);
    // The rows and the playlist, in steps.
    void Record(Library& library, IO::PackageManifest& manifest, const std::wstring& songFolder,
                const Services& services);
    // The install is recorded or undone: the library's file is on the disk,
    // then the list goes.
    void EndList(Library& library);
    // Makes the temporary file of a file the list names, and names its identity.
    void MakeTemporary(const std::wstring& target);
    // The temporary files made and not used go.
    void RemoveTemporaries();
    void Undo(Library& library);
    std::wstring Refused(bool opened, const std::wstring& why) const;

    std::wstring mPath;
    std::wstring mShownName;  // as given
    std::wstring mShown;      // quoted for the log and the user
    std::wstring mSongFolder;
    std::unique_ptr<InstallList> mList;
    Made mMade;
    std::map<std::wstring, Temporary> mTemporaries;  // by the file they are for
    std::vector<Song> mSongs;
    std::set<std::wstring> mKnownSongs;  // its songs the library had rows of
    std::vector<std::wstring> mEchoverses;
    std::vector<std::wstring> mEchoverseEntries;  // the package's names of mEchoverses
    int mPlaylistId = -1;
    std::wstring mRefusal;
    bool mStopped = false;
};

}  // namespace Sonvia::Services
