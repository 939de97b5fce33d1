#pragma once

#include "Library.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Sonvia::Services {

// The list an add-on install keeps on the disk of what it makes, so that an
// install the program did not see to its end (a kill, a crash, a power cut)
// is undone at the next start from it. Each thing is named before it is
// made, and the list is on the disk before the thing is: the folders and
// files once the package's entries are about to be written (each file with
// the temporary name it is written under), a file's inode just before the
// file takes its name, and the library rows of a step inside the step's
// transaction, before its commit. The list goes once the install is recorded
// or undone, with what it names on the disk before that.
//
// One file per install, "<token>.list" in a folder beside the library, held
// locked while its install runs: lines appended, each with a checksum, its
// fields escaped. Read strictly: a list that names anything outside the
// install's own folders, or a line that does not read as written, is not
// trusted to remove anything.
class InstallList {
public:
    // A file the install writes, and what it knows of it.
    struct File {
        std::string target;     // path bytes
        std::string temporary;  // the name it is written under, beside it
        bool placed = false;    // the temporary file's identity, told before it took its name
        dev_t device = 0;
        ino_t inode = 0;
    };
    // What a list tells.
    struct Content {
        std::string token;
        std::string songFolder;  // path bytes
        std::string skinsFolder;
        std::string shown;  // UTF-8: the package as the log names it
        std::vector<std::string> folders;  // outermost first
        std::vector<File> files;
        std::vector<Library::MadeRow> rows;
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

    // Appended; on the disk after Flush.
    void NameFolders(const std::vector<std::wstring>& outermostFirst);
    void NameFile(const std::wstring& target);
    bool Names(const std::wstring& target) const;
    // The temporary name of a file named.
    std::wstring TemporaryOf(const std::wstring& target) const;
    void Placing(const std::wstring& target, dev_t device, ino_t inode);
    void NameRows(const std::vector<Library::MadeRow>& rows);
    // What was appended is on the disk. Throws Exception.
    void Flush();
    // The install is recorded or undone: the list goes (its name too is
    // gone from the disk when this returns). Throws Exception.
    void Remove();

    // A list's bytes, strictly: false with why it cannot be trusted. An
    // unfinished last line (a write cut short) is no part of it: what it
    // would have named was not made yet. Without a whole first line the
    // token is empty: the install made nothing.
    static bool Read(const std::string& bytes, Content& content, std::string& why);

    // The parts of a list's line, for tests that write lists of their own.
    static std::string Line(const std::vector<std::string>& fields);

private:
    void Append(const std::vector<std::string>& fields);

    std::string mFolder;  // path bytes
    std::string mPath;
    std::string mToken;
    int mDescriptor = -1;
    std::map<std::wstring, std::wstring> mFiles;  // target -> temporary
    bool mRemoved = false;
};

}  // namespace Sonvia::Services
