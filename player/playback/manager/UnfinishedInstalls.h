#pragma once

#include <string>

namespace Sonvia::Services {

class Library;

// Add-on installs the program did not see to their end (a kill, a crash, a
// power cut), undone at a start from the lists they kept (InstallList), and
// installs whose undo could not remove all their rows, undone again before
// the next install or at the next start: the rows they made, by their ids
// (after another boot, whose last lines a list may have lost, also the
// songs, Echoverses and playlist it named that were made after it began; a
// web song only as an entry of its own playlist), the files they placed
// that are still those files with the bytes they placed, their temporary
// files, and the folders they made once empty; each told in the log.
// Nothing a list does not name is removed (the user's own files in the
// install's folder stay, and so does a file whose bytes changed since). A
// list that cannot be trusted (damaged, naming anything outside its install's
// own, or not a plain file) is set aside as "<name>.damaged" with nothing of
// it removed, and told, never waited on; a list whose install still runs
// (locked) is left alone, and so is one whose rows cannot be removed now: it
// is settled on the rows left, and tried again later.
class UnfinishedInstalls {
public:
    // listFolder: InstallList::FolderOf(library); musicFolder: the folder the
    // program's installs write song folders into; skinsFolder: its
    // Echoverses folder. False when a list stays whose rows could not be
    // removed now. Never throws.
    static bool Undo(Library& library, const std::wstring& listFolder, const std::wstring& musicFolder,
                     const std::wstring& skinsFolder);
};

}  // namespace Sonvia::Services
