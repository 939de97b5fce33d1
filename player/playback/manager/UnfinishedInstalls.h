#pragma once

#include <string>

namespace Sonvia::Services {

class Library;

// Add-on installs the program did not see to their end (a kill, a crash, a
// power cut), undone at a start from the lists they kept (InstallList): the
// rows they named (the songs and Echoverses by their keys, the playlist by
// its id or else its name but for those of that name there before, the
// names above their marks that nothing uses any more), the files they placed
// that are still those files, their temporary files, and the folders they
// made once empty; each told in the log. Nothing a list does not name is removed (the
// user's own files in the install's folder stay). A list that cannot be
// trusted (damaged, naming folders that are not the program's now, or no
// plain file) is set aside as "<name>.damaged" with nothing of it removed,
// and told, never waited on; a list
// whose install still runs (locked) is left alone, and so is one whose rows
// cannot be removed now (the next start tries again).
class UnfinishedInstalls {
public:
    // listFolder: InstallList::FolderOf(library); musicFolder: the folder the
    // program's installs write song folders into; skinsFolder: its
    // Echoverses folder. Never throws.
    static void Undo(Library& library, const std::wstring& listFolder, const std::wstring& musicFolder,
                     const std::wstring& skinsFolder);
};

}  // namespace Sonvia::Services
