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
#include "services/LogManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Sonvia::Services {
namespace {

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
    enum class State { Held, Gone, Busy, NotPlain, Unreadable };

    explicit HeldList(const std::string& path)
    {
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
        mDescriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened;
        if (mDescriptor < 0) {
            mError = errno;
            mState = mError == ENOENT ? State::Gone : mError == ELOOP ? State::NotPlain : State::Unreadable;
        } else if (::fstat(mDescriptor, &opened) != 0) {
            mError = errno;
            mState = State::Unreadable;
        } else if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            mState = State::NotPlain;
        } else if (::flock(mDescriptor, LOCK_EX | LOCK_NB) != 0) {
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
    HeldList(const HeldList&) = delete;
    HeldList& operator=(const HeldList&) = delete;

    State GetState() const { return mState; }
    int GetError() const { return mError; }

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

private:
    int mDescriptor = -1;
    State mState = State::Unreadable;
    int mError = 0;
};

std::string FolderOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Gone from the folder, and the folder's change on the disk.
void RemoveList(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        LogError(L"the list " + Shown(path) + L" could not be removed: " + Helpers::FromUtf8(std::strerror(errno)));
        return;
    }
    const std::string lists = FolderOfPath(path);
    // The folder goes with its last list.
    const bool empty = ::rmdir(lists.c_str()) == 0;
    const int folder = ::open((empty ? FolderOfPath(lists) : lists).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Out of the way under another name, with nothing of it removed or read further.
void SetAside(const std::string& path, const std::string& why)
{
    const std::string aside = path + ".damaged";
    const bool setAside = ::rename(path.c_str(), aside.c_str()) == 0;
    LogError(L"the list of an unfinished add-on install " + Shown(path) + L" cannot be trusted (" +
             Helpers::FromUtf8(why) + L"); nothing it names was removed" +
             (setAside ? L", and it was set aside as " + Shown(aside) : std::wstring()) + L".");
}

// The rows the list names that are there: those it made as they are, the
// playlist, songs and Echoverses it named (but the playlists of that name
// there before), then the names above its marks that nothing uses any more.
std::size_t RemoveRows(Library& library, const InstallList::Content& content)
{
    std::size_t removed = PackageInstall::RemoveRows(library, content.rows);
    LibrarySession session(library);
    library.BeginTransaction();
    try {
        if (content.namesPlaylist)
            removed += library.RemoveRowsWithKey(Library::RowTable::Playlist, content.playlistKey,
                                                 content.playlistsKept);
        for (const auto& [table, key] : content.keys)
            removed += library.RemoveRowsWithKey(table, key);
        if (content.namesNames)
            removed += library.RemoveUnusedNamesAbove(content.nameMarks);
        library.CommitTransaction();
    } catch (...) {
        library.RollbackTransaction();
        throw;
    }
    return removed;
}

void UndoOne(Library& library, const std::string& path, const std::string& token, const std::string& musicFolder,
             const std::string& skinsFolder)
{
    HeldList list(path);
    switch (list.GetState()) {
    case HeldList::State::Held:
        break;
    case HeldList::State::Gone:
    case HeldList::State::Busy:
        return;
    case HeldList::State::NotPlain:
        SetAside(path, "it is not a plain file");
        return;
    case HeldList::State::Unreadable:
        LogError(L"the list of an unfinished add-on install " + Shown(path) + L" cannot be read: " +
                 Helpers::FromUtf8(std::strerror(list.GetError())));
        return;
    }
    std::string bytes;
    if (!list.ReadAll(bytes)) {
        LogError(L"the list of an unfinished add-on install " + Shown(path) + L" cannot be read: " +
                 Helpers::FromUtf8(std::strerror(list.GetError())));
        return;
    }
    InstallList::Content content;
    std::string why;
    bool trusted = InstallList::Read(bytes, content, why);
    if (trusted && !content.token.empty()) {
        if (content.token != token) {
            trusted = false;
            why = "it is not the list its name says";
        } else if (FolderOfPath(content.songFolder) != musicFolder || content.skinsFolder != skinsFolder) {
            trusted = false;
            why = "it names folders that are not the program's own now";
        }
    }
    if (!trusted) {
        SetAside(path, why);
        return;
    }
    // Without its first line the install had made nothing.
    if (content.token.empty()) {
        RemoveList(path);
        return;
    }

    const std::wstring shown = L"\"" + Helpers::LogLine(Helpers::FromUtf8(content.shown)) + L"\"";
    std::size_t rows = 0;
    try {
        rows = RemoveRows(library, content);
    } catch (const Exception& error) {
        LogError(L"the rows of the unfinished install of " + shown +
                 L" could not be removed now (the next start tries again): " + error.GetMessage());
        return;
    }
    std::size_t files = 0;
    for (const InstallList::File& file : content.files) {
        // Only the file it placed itself: anything at that name since stays.
        if (file.placed && PackageFiles::RemoveIfSame(sonvia::PathText(file.target), file.device, file.inode))
            ++files;
        PackageFiles::RemovePlainFile(sonvia::PathText(file.temporary));
    }
    for (auto folder = content.folders.rbegin(); folder != content.folders.rend(); ++folder)
        PackageFiles::RemoveEmptyFolder(sonvia::PathText(*folder));
    try {
        PackageFiles::SyncFile(library.GetDatabasePath());
    } catch (const Exception& error) {
        LogError(error.GetMessage());
    }
    RemoveList(path);
    LogManager::GetInstance()->LogWarning(
        L"Queue Manager: the install of " + shown +
        L" did not end (the program was ended during it); what it made is undone: " + std::to_wstring(files) +
        (files == 1 ? L" file" : L" files") + L" and " + std::to_wstring(rows) + (rows == 1 ? L" row" : L" rows") +
        L" of the library removed.");
}

}  // namespace

void UnfinishedInstalls::Undo(Library& library, const std::wstring& listFolder, const std::wstring& musicFolder,
                              const std::wstring& skinsFolder)
{
    const std::string folder = sonvia::PathBytes(listFolder);
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            const std::size_t end = std::strlen(ListEnd);
            if (name.size() > end && name.compare(name.size() - end, end, ListEnd) == 0)
                names.push_back(name);
        }
        ::closedir(listing);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        try {
            UndoOne(library, folder + "/" + name, name.substr(0, name.size() - std::strlen(ListEnd)),
                    sonvia::PathBytes(musicFolder), sonvia::PathBytes(skinsFolder));
        } catch (const Exception& error) {
            LogError(L"an unfinished add-on install could not be undone: " + error.GetMessage());
        } catch (const std::exception&) {
            LogError(L"an unfinished add-on install could not be undone.");
        }
    }
}

}  // namespace Sonvia::Services
