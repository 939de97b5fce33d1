/*
 * Collects the lists in a folder and undoes them one by one in name order. Each list is locked,
 * read and checked against its file name and the program's folders before anything it names is
 * touched. Library rows go first, then files, then folders, and the list itself last, so an undo
 * cut short finds its list again on the next call. A list that fails the checks is renamed and
 * kept, while one whose rows cannot be removed stays in place and makes the result false.
 */
#include "manager/UnfinishedInstalls.h"

#include "FileSystemPath.h"
#include "Library.h"
#include "LibrarySession.h"
#include "errors/Exception.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "manager/InstallList.h"
#include "manager/PackageFiles.h"
#include "manager/PackageInstall.h"
#include "manager/PackageNames.h"
#include "services/LogManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Sonvia::Services {
namespace {

// What stands before this ending in a file name must equal the token inside the list.
constexpr const char* ListEnd = ".list";

void LogError(const std::wstring& text)
{
    LogManager::GetInstance()->LogError(L"Queue Manager: " + text);
}

std::wstring Shown(const std::string& path)
{
    return L"\"" + Helpers::LogLine(sonvia::PathText(path)) + L"\"";
}

// An open list, held locked; closed (and so let go) with the object. Only a
// plain file is opened, and nothing is waited on.
class HeldList {
public:
    // Busy means the lock could not be had at once. NotPlain covers links, folders and devices,
    // and also a name that led to a different file by the time it was opened.
    enum class State { Held, Gone, Busy, NotPlain, Unreadable };

    explicit HeldList(const std::string& path)
    {
        // lstat does not follow a link, so a link shows up here as not regular. Looking before
        // opening also keeps open away from pipes and devices, where opening alone can have
        // effects.
        struct stat named;
        if (::lstat(path.c_str(), &named) != 0) {
            mError = errno;
            mState = mError == ENOENT ? State::Gone : State::Unreadable;
            return;
        }
        if (!S_ISREG(named.st_mode)) {
            mState = State::NotPlain;
            return;
        }
        // Written to only when it is settled.
        mDescriptor = ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // flock works on a read-only descriptor too, so a list that may not be written can still
        // be undone; only Append is refused.
        if (mDescriptor < 0 && (errno == EACCES || errno == EROFS)) {
            mDescriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            mWritable = false;
        }
        struct stat opened;
        // errno here comes from the last open that was tried. ELOOP is what O_NOFOLLOW gives when
        // a link took the name after lstat.
        if (mDescriptor < 0) {
            mError = errno;
            mState = mError == ENOENT ? State::Gone : mError == ELOOP ? State::NotPlain : State::Unreadable;
        } else if (::fstat(mDescriptor, &opened) != 0) {
            mError = errno;
            mState = State::Unreadable;
        } else if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            // Device and inode must match what lstat saw, so a file put at the name between the
            // two calls is not read.
            mState = State::NotPlain;
        } else if (::flock(mDescriptor, LOCK_EX | LOCK_NB) != 0) {
            // LOCK_NB makes flock return at once instead of waiting for the holder.
            mState = State::Busy;
        } else {
            mState = State::Held;
        }
    }
    ~HeldList()
    {
        if (mDescriptor >= 0)
            ::close(mDescriptor);
    }
    // A copy would close the same descriptor a second time.
    HeldList(const HeldList&) = delete;
    HeldList& operator=(const HeldList&) = delete;

    State GetState() const { return mState; }
    int GetError() const { return mError; }

    // Call only when the state is Held. Bytes are added to what the string already has, up to 64
    // KiB at a time, and a failure leaves the pieces read so far in it.
    bool ReadAll(std::string& bytes)
    {
        char piece[1 << 16];
        for (;;) {
            const ssize_t got = ::read(mDescriptor, piece, sizeof piece);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                mError = errno;
                return false;
            }
            if (got == 0)
                return true;
            bytes.append(piece, static_cast<std::size_t>(got));
        }
    }

    // Appends the lines, on the disk when this returns true.
    bool Append(const std::string& lines)
    {
        if (!mWritable)
            return false;
        // A write may take only part of the lines, so each turn goes on from what is done.
        // O_APPEND puts every piece at the end of the file, wherever ReadAll left the offset.
        for (std::size_t done = 0; done < lines.size();) {
            const ssize_t written = ::write(mDescriptor, lines.data() + done, lines.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += static_cast<std::size_t>(written);
        }
        // fdatasync also flushes the new file size, without which the added lines could not be
        // read back after a power cut.
        return ::fdatasync(mDescriptor) == 0;
    }

private:
    int mDescriptor = -1;
    bool mWritable = true;
    State mState = State::Unreadable;
    int mError = 0;
};

// The path without its last part: "/a/b.list" gives "/a", while "/b.list" and a bare "b.list" both
// give "/".
std::string FolderOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Gone from the folder, and the folder's change on the disk.
void RemoveList(const std::string& path)
{
    // A list that is already gone counts as removed, and the folder is still tidied and synced.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        LogError(L"the list " + Shown(path) + L" could not be removed: " + Helpers::FromUtf8(std::strerror(errno)));
        return;
    }
    // rmdir refuses a folder that still holds something, so other lists and those set aside keep
    // it in place.
    const std::string lists = FolderOfPath(path);
    // The folder goes with its last list.
    const bool empty = ::rmdir(lists.c_str()) == 0;
    // The folder synced is the one whose entries changed last. With "/d/lists/x.list", that is
    // "/d/lists" while it exists, and "/d" once rmdir has taken it.
    const int folder = ::open((empty ? FolderOfPath(lists) : lists).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Out of the way under another name, with nothing of it removed or read further.
void SetAside(const std::string& path, const std::string& why)
{
    // The new name no longer ends in ".list", so later calls of Undo pass over it. rename replaces
    // an earlier file of that name.
    const std::string aside = path + ".damaged";
    const bool setAside = ::rename(path.c_str(), aside.c_str()) == 0;
    LogError(L"the list of an unfinished add-on install " + Shown(path) + L" cannot be trusted (" +
             Helpers::FromUtf8(why) + L"); nothing it names was removed" +
             (setAside ? L", and it was set aside as " + Shown(aside) : std::wstring()) + L".");
}

// The rows of the install that are there: those the list names by their ids
// and, when its last lines may be lost (`exact` false), the songs,
// Echoverses and playlist it named that were made after it began, and the
// names made since (removed only while nothing uses them). A web song goes
// only as an entry of the install's own playlist.
std::vector<Library::MadeRow> RowsOf(Library& library, const InstallList::Content& content, bool exact)
{
    LibrarySession session(library);
    std::vector<Library::MadeRow> rows = content.rows;
    // Without marks there is no beginning to search from, and only the rows listed by id are
    // taken.
    if (!exact && content.marked) {
        // The table is part of the key, so a song and an Echoverse with the same text are not
        // taken for each other.
        const std::set<std::pair<Library::RowTable, std::string>> keys(content.keys.begin(), content.keys.end());
        for (Library::MadeRow& row : library.RowsMadeSince(content.marks)) {
            // Rows of tables not tested below stay in. Songs at a web address pass for now, listed
            // or not, and are sorted out once the playlists are known.
            bool its = true;
            if (row.table == Library::RowTable::Song)
                its = keys.count({row.table, row.key}) != 0 || PackageNames::IsWebAddress(Helpers::FromUtf8(row.key));
            else if (row.table == Library::RowTable::Skin)
                its = keys.count({row.table, row.key}) != 0;
            else if (row.table == Library::RowTable::Playlist)
                its = content.namesPlaylist && row.key == content.playlistKey;
            if (its)
                rows.push_back(std::move(row));
        }
    }
    // A row can come both from the list and from the search by marks. The first one seen is kept,
    // which is the list's own, since those stand first.
    std::set<std::pair<Library::RowTable, long long>> seen;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Library::MadeRow& row) { return !seen.insert({row.table, row.id}).second; }),
               rows.end());
    std::vector<long long> playlists;
    for (const Library::MadeRow& row : rows) {
        if (row.table == Library::RowTable::Playlist)
            playlists.push_back(row.id);
    }
    // This applies to listed rows as well as searched ones. When no playlist is among the rows,
    // none_of over the empty list is true, so every web song is dropped here and stays in the
    // library.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const Library::MadeRow& row) {
                                  if (row.table != Library::RowTable::Song ||
                                      !PackageNames::IsWebAddress(Helpers::FromUtf8(row.key)))
                                      return false;
                                  return std::none_of(playlists.begin(), playlists.end(), [&](long long playlist) {
                                      return library.IsSongOfPlaylist(row.id, playlist);
                                  });
                              }),
               rows.end());
    return rows;
}

// False when the list stays because its rows could not be removed now.
bool UndoOne(Library& library, const std::string& path, const std::string& token, const std::string& musicFolder,
             const std::string& skinsFolder)
{
    // The lock lasts until this function returns, so it also covers the removal or renaming of the
    // list.
    HeldList list(path);
    switch (list.GetState()) {
    case HeldList::State::Held:
        break;
    // Neither case asks for another try from the caller: the result is false only for rows that
    // could not be removed.
    case HeldList::State::Gone:
    case HeldList::State::Busy:
        return true;
    case HeldList::State::NotPlain:
        SetAside(path, "it is not a plain file");
        return true;
    // The list keeps its name, so the next call of Undo tries to read it again.
    case HeldList::State::Unreadable:
        LogError(L"the list of an unfinished add-on install " + Shown(path) + L" cannot be read: " +
                 Helpers::FromUtf8(std::strerror(list.GetError())));
        return true;
    }
    std::string bytes;
    if (!list.ReadAll(bytes)) {
        LogError(L"the list of an unfinished add-on install " + Shown(path) + L" cannot be read: " +
                 Helpers::FromUtf8(std::strerror(list.GetError())));
        return true;
    }
    InstallList::Content content;
    std::string why;
    bool trusted = InstallList::Read(bytes, content, why);
    // An empty token means there is no first line to check, and that case is settled further down.
    if (trusted && !content.token.empty()) {
        if (content.token != token) {
            trusted = false;
            // The song folder must lie directly in the music folder: with "/m", "/m/Set" passes
            // and "/m/a/Set" does not. Paths are compared as plain text, so a slash at the end of
            // musicFolder would make every list fail.
            why = "it is not the list its name says";
        } else if (FolderOfPath(content.songFolder) != musicFolder || content.skinsFolder != skinsFolder) {
            trusted = false;
            why = "it names folders that are not the program's own now";
        }
    }
    if (!trusted) {
        SetAside(path, why);
        return true;
    }
    // Without its first line the install had made nothing.
    if (content.token.empty()) {
        RemoveList(path);
        return true;
    }

    const std::wstring shown = L"\"" + Helpers::LogLine(Helpers::FromUtf8(content.shown)) + L"\"";
    // Every line written in this boot is there, whether or not it reached the disk.
    const bool exact = content.settled || (!content.boot.empty() && content.boot == InstallList::CurrentBoot());
    std::size_t rows = 0;
    // Declared outside the try so that the handler still sees the rows found; it is empty when
    // RowsOf itself threw.
    std::vector<Library::MadeRow> left;
    try {
        left = RowsOf(library, content, exact);
        rows = PackageInstall::RemoveRows(library, left);
    } catch (const Exception& error) {
        LogError(L"the rows of the unfinished install of " + shown +
                 L" could not be removed now (they are removed later): " + error.GetMessage());
        // Those it found are all there are: later rows of the same keys are not its.
        if (!left.empty()) {
            // The database is synced before the list is marked as settled on these rows. A failure
            // in here is passed over, because the list stays and false is returned either way.
            try {
                PackageFiles::SyncFile(library.GetDatabasePath());
                list.Append(InstallList::SettledLines(left));
            } catch (const Exception&) {
            }
        }
        // Files and folders are not touched while rows remain; a later try starts with the rows
        // again.
        return false;
    }
    std::size_t files = 0;
    for (const InstallList::File& file : content.files) {
        if (!file.made) {
            // Named before it was made: its identity was not told yet.
            PackageFiles::RemovePlainFile(sonvia::PathText(file.temporary));
            // The target is left alone, since nothing was recorded to compare it with.
            continue;
        }
        PackageFiles::Identity identity;
        identity.device = file.device;
        identity.inode = file.inode;
        identity.written = file.placed;
        identity.size = file.size;
        identity.modified = file.modified;
        // Only the file it placed itself, as it placed it: anything at that name since stays.
        const PackageFiles::Removal removal = PackageFiles::RemoveIfUnchanged(sonvia::PathText(file.target), identity);
        // Only a real removal is counted for the log, and only a changed file is warned about;
        // other outcomes pass without a word.
        if (removal == PackageFiles::Removal::Removed)
            ++files;
        else if (removal == PackageFiles::Removal::Changed)
            LogManager::GetInstance()->LogWarning(L"Queue Manager: " + Shown(file.target) +
                                                  L" changed since the install of " + shown + L" placed it; it stays.");
        // Tried whatever became of the target. Here device and inode alone decide, not size or
        // times.
        PackageFiles::RemoveIfSame(sonvia::PathText(file.temporary), file.device, file.inode);
    }
    // Taken from the last to the first, so a folder listed after its parent goes before it:
    // "/m/Set/art" is removed first, and "/m/Set" may then be empty.
    for (auto folder = content.folders.rbegin(); folder != content.folders.rend(); ++folder)
        PackageFiles::RemoveEmptyFolder(sonvia::PathText(*folder));
    // Done before the list is removed, because without the list nothing would lead back to rows
    // that a power cut restored. A failure is logged and the undo goes on.
    try {
        PackageFiles::SyncFile(library.GetDatabasePath());
    } catch (const Exception& error) {
        LogError(error.GetMessage());
    }
    RemoveList(path);
    const std::wstring removed = std::to_wstring(files) + (files == 1 ? L" file" : L" files") + L" and " +
                                 std::to_wstring(rows) + (rows == 1 ? L" row" : L" rows") + L" of the library removed.";
    // A settled list was left by an earlier undo, so the log speaks of leftovers; the counts cover
    // this call only.
    if (content.settled)
        LogManager::GetInstance()->LogWarning(L"Queue Manager: what the undo of the install of " + shown +
                                              L" could not remove then is removed now: " + removed);
    else
        LogManager::GetInstance()->LogWarning(L"Queue Manager: the install of " + shown +
                                              L" did not end (the program was ended during it); what it made is "
                                              L"undone: " +
                                              removed);
    return true;
}

}  // namespace

// A folder that is missing or cannot be opened yields no names, and the result is then true.
bool UnfinishedInstalls::Undo(Library& library, const std::wstring& listFolder, const std::wstring& musicFolder,
                              const std::wstring& skinsFolder)
{
    const std::string folder = sonvia::PathBytes(listFolder);
    // All names are gathered and the folder closed before the first undo, because UndoOne removes
    // and renames files in this folder and may remove the folder itself.
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            const std::size_t end = std::strlen(ListEnd);
            // The name must be longer than the ending, so a file called just ".list", which would
            // give an empty token, is passed over.
            if (name.size() > end && name.compare(name.size() - end, end, ListEnd) == 0)
                names.push_back(name);
        }
        ::closedir(listing);
    }
    // readdir gives names in no set order; sorting makes the order of undoing repeatable.
    std::sort(names.begin(), names.end());
    bool allUndone = true;
    for (const std::string& name : names) {
        try {
            // UndoOne stands to the left of &&, so it runs for every list even after an earlier
            // one gave false. The other way round, the first failure would skip the rest.
            allUndone = UndoOne(library, folder + "/" + name, name.substr(0, name.size() - std::strlen(ListEnd)),
                                sonvia::PathBytes(musicFolder), sonvia::PathBytes(skinsFolder)) &&
                        allUndone;
        } catch (const Exception& error) {
            // Caught inside the loop, so one failing list does not keep the later ones from their
            // turn.
            LogError(L"an unfinished add-on install could not be undone: " + error.GetMessage());
            allUndone = false;
        } catch (const std::exception&) {
            LogError(L"an unfinished add-on install could not be undone.");
            allUndone = false;
        }
    }
    return allUndone;
}

}  // namespace Sonvia::Services
