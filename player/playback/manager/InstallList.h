#pragma once

#include "Library.h"

#include <map>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Sonvia::Services {

// The list an add-on install keeps on the disk of what it makes, so that an
// install the program did not see to its end (a kill, a crash, a power cut)
// is undone at the next start from it, and so that an undo the program could
// not finish is finished later. Everything is named, and the list is on the
// disk, before anything is made: the folders, the files (each with the
// temporary name it is written under), the songs and Echoverses it may add
// by their keys (none of them in the library then), its playlist by its
// name, and where each table's ids stood. Then each temporary file is made
// and its identity is on the disk before any file takes its name; a file's
// size and time are told just before it takes its name. The rows of each step
// are told by their ids inside the step's transaction, so that no step waits
// for the disk while it holds the library: after a kill or a crash they are
// all on the list; only after the machine itself stopped (another boot) may
// the last of them be lost, and then the keys bound what is removed. An
// undo that could not remove all rows settles the list: the rows left are
// all it names. The list goes once the install is recorded or undone, the
// library's file on the disk before that.
//
// One file per install, "<token>.list" in a folder beside the library, held
// locked while its install runs: lines appended, each with a checksum, its
// fields escaped. Read strictly: a list that names anything outside the
// install's own (a file or song outside its folders, a playlist of another
// name, a name the library had before), or a line that does not read as
// written, is not trusted to remove anything.
class InstallList {
public:
    // A file the install writes, and what it knows of it.
    struct File {
        std::string target;     // path bytes
        std::string temporary;  // the name it is written under, beside it
        bool made = false;      // the temporary file was made, of this identity
        dev_t device = 0;
        ino_t inode = 0;
        bool placed = false;  // its size and time as it took its name
        off_t size = 0;
        timespec modified{};
    };
    // What a list tells.
    struct Content {
        std::string token;
        std::string songFolder;  // path bytes
        std::string skinsFolder;
        std::string shown;  // UTF-8: the package as the log names it
        std::string boot;   // the system's boot it was written in; "" when unknown
        std::vector<std::string> folders;  // outermost first
        std::vector<File> files;
        // The songs and Echoverses it may add, by their keys.
        std::vector<std::pair<Library::RowTable, std::string>> keys;
        // The playlist it may add, by its name.
        bool namesPlaylist = false;
        std::string playlistKey;
        // Where each table's ids stood before it made anything.
        bool marked = false;
        Library::RowMarks marks{};
        // Rows it made, as they are.
        std::vector<Library::MadeRow> rows;
        // An undo settled it: `rows` are all it left.
        bool settled = false;
    };

    // Where the lists of the library's installs are kept.
    static std::wstring FolderOf(const Library& library);

    // Begins a list in `folder` (made when missing) for an install into
    // `songFolder` and the Echoverses folder; `shown`, the package as the log
    // names it. Throws Exception when it cannot be written.
    InstallList(const std::wstring& folder, const std::wstring& songFolder, const std::wstring& skinsFolder,
                const std::wstring& shown);
    // Closes the list; it stays unless Remove took it.
    ~InstallList();
    InstallList(const InstallList&) = delete;
    InstallList& operator=(const InstallList&) = delete;

    // Appended; written with the next Write or Flush, on the disk after Flush.
    void NameFolders(const std::vector<std::wstring>& outermostFirst);
    void NameFile(const std::wstring& target);
    bool Names(const std::wstring& target) const;
    // The temporary name of a file named.
    std::wstring TemporaryOf(const std::wstring& target) const;
    // The temporary file of a file named was made, of this identity.
    void Made(const std::wstring& target, dev_t device, ino_t inode);
    // Written at once (a kill after the rename finds it): the file's size and
    // time as it takes its name.
    void Placing(const std::wstring& target, off_t size, const timespec& modified);
    // Songs or Echoverses (stored keys) the library has no row of yet.
    void NameRowKeys(Library::RowTable table, const std::vector<std::string>& keys);
    void NamePlaylist(const std::string& key);
    void NameMarks(const Library::RowMarks& marks);
    // Rows made, as they are; written at once.
    void NameRows(const std::vector<Library::MadeRow>& rows);
    // What was appended is written to the file, and with Flush on the disk.
    // Throw Exception.
    void Write();
    void Flush();
    // An undo could not remove every row: these are all the install left,
    // and the list says so on the disk. Throws Exception.
    void Settle(const std::vector<Library::MadeRow>& left);
    // The install is recorded or undone: the list goes (its name too is
    // gone from the disk when this returns). Throws Exception.
    void Remove();

    // A list's bytes, strictly: false with why it cannot be trusted. An
    // unfinished last line (a write cut short) is no part of it: what it
    // would have named was not made yet. Without a whole first line the
    // token is empty: the install made nothing.
    static bool Read(const std::string& bytes, Content& content, std::string& why);
    // The lines that settle a list on the rows left.
    static std::string SettledLines(const std::vector<Library::MadeRow>& left);
    // The system's boot this process runs in; "" when it cannot be told.
    static std::string CurrentBoot();

    // The parts of a list's line, for tests that write lists of their own.
    static std::string Line(const std::vector<std::string>& fields);

private:
    void Append(const std::vector<std::string>& fields);

    std::string mFolder;  // path bytes
    std::string mPath;
    std::string mToken;
    int mDescriptor = -1;
    std::wstring mTemporaryStart;  // of every temporary name, after its folder
    std::string mPending;           // appended, not written yet
    std::map<std::wstring, std::wstring> mFiles;  // target -> temporary
    bool mRemoved = false;
};

}  // namespace Sonvia::Services
