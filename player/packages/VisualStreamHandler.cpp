#include "VisualStreamHandler.h"

#include "EntryText.h"
#include "VisualStages.h"
#include "FileSystemPath.h"
#include "core/CoreImp.h"
#include "services/PathManager.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "serialization/SerializationHelper.h"

#include <wx/datstrm.h>
#include <wx/stream.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia {
namespace IO {

namespace {

constexpr int MaxFolderDepth = 64;

std::string Bytes(const std::wstring& text)
{
    return sonvia::PathBytes(text);
}

bool IsBuiltIn(const std::string& name)
{
    for (const std::wstring& builtIn : VisualStreamHandler::BuiltInNames())
        if (name == Bytes(builtIn))
            return true;
    return false;
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Whether the folder lies inside the other one (both as the system resolves them).
bool IsInside(const std::string& folder, const std::string& outer)
{
    const std::string inner = RealPath(folder);
    const std::string container = RealPath(outer);
    return !inner.empty() && inner != "/" && !container.empty() && container != "/" &&
           inner.size() > container.size() + 1 && inner.compare(0, container.size(), container) == 0 &&
           inner[container.size()] == '/';
}

// Deletes every file below the folder open at `folder` (which it closes),
// keeping the built-in names at the top. Folders stay; links are removed,
// never followed.
void DeleteFilesBelow(int folder, bool top, int depth)
{
    DIR* listing = fdopendir(folder);
    if (listing == nullptr) {
        close(folder);
        return;
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            folders.push_back(name);
        else if (!(top && IsBuiltIn(name)))
            files.push_back(name);
    }
    for (const std::string& name : files)
        if (unlinkat(folder, name.c_str(), 0) != 0)
            Helpers::CoreLog::LogDebug(L"A visual file could not be deleted: " +
                                       Helpers::LogQuoted(sonvia::PathText(name)));
    if (depth < MaxFolderDepth)
        for (const std::string& name : folders) {
            const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                DeleteFilesBelow(child, false, depth + 1);
        }
    closedir(listing);
}

// The parts of an entry name, or nothing when the name is absolute or has an
// empty, "." or ".." part, a NUL (which would end the name the system sees)
// or a part longer than a file name: every file must land inside the
// visual folder, under the name it has in the package.
std::vector<std::string> SafeParts(const std::string& name)
{
    std::vector<std::string> parts;
    if (name.empty() || name.front() == '/')
        return {};
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos ||
            part.size() > NAME_MAX)
            return {};
        parts.push_back(part);
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Removes the folder `name` in `parent` when it holds nothing but folders
// (as one an earlier Echoverse left, once BeginRead emptied it); false when
// something else is in it.
bool RemoveEmptyFolder(int parent, const std::string& name, int depth)
{
    const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    DIR* listing = fdopendir(folder);
    if (listing == nullptr) {
        close(folder);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = readdir(listing)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        struct stat info;
        empty = depth < MaxFolderDepth && fstatat(folder, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(info.st_mode) && RemoveEmptyFolder(folder, child, depth + 1);
        if (!empty)
            break;
    }
    closedir(listing);
    return empty && unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

std::wstring EntryText(const std::wstring& name)
{
    return L"its entry " + Helpers::LogQuoted(L"visual/" + name);
}

std::wstring SystemError(int error)
{
    return Helpers::FromUtf8(std::strerror(error));
}

// The text of a time line or text entry, joined as the handler keeps it.
std::wstring ReadText(const std::wstring& name, API::IStreamContainer& container, std::wstring& text)
{
    if (!ReadJoinedLines(container, text))
        return EntryText(name) + L" cannot be read whole";
    return std::wstring();
}

// The custom files under `folder` + `prefix`, by their names relative to
// `folder` ("a/b.png"), as loading a package lays them out: hidden names are
// left out, the built-in names at the top too, and a link to a folder is not
// followed.
void ListCustomFiles(const std::string& folder, const std::string& prefix, int depth, std::vector<std::string>& names)
{
    DIR* listing = opendir((folder + prefix).c_str());
    if (listing == nullptr)
        return;
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || (prefix.empty() && IsBuiltIn(name)))
            continue;
        const std::string path = folder + prefix + name;
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            folders.push_back(name);
        else if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(prefix + name);
    }
    closedir(listing);
    if (depth < MaxFolderDepth)
        for (const std::string& name : folders)
            ListCustomFiles(folder, prefix + name + "/", depth + 1, names);
}


// Adds an entry below `top` through `make`: under the stage's ticket when
// `top` is a stage's folder, which may have been removed meanwhile.
int MakeEntry(const VisualStages::Ticket* ticket, const std::function<int()>& make)
{
    return ticket != nullptr ? ticket->Make(make) : make();
}

// Writes the current entry's data as the file of those parts (a name
// EntryNames took) below `top`, making the folders between. Throws Exception
// when it cannot be written whole or its data is damaged: no half file stays.
void WriteEntryFile(const std::string& top, const std::vector<std::string>& parts, const std::wstring& name,
                    API::IStreamContainer& container, const VisualStages::Ticket* ticket = nullptr)
{
    int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = folder < 0 ? errno : 0;
    for (std::size_t i = 0; folder >= 0 && i + 1 < parts.size(); ++i) {
        int child = -1;
        const char* part = parts[i].c_str();
        if (MakeEntry(ticket, [folder, part] { return mkdirat(folder, part, 0755); }) == 0 || errno == EEXIST)
            child = openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        error = child < 0 ? errno : 0;
        close(folder);
        folder = child;
    }
    if (folder < 0)
        throw Exception(L"the folder of " + EntryText(name) + L" could not be made (" + SystemError(error) + L")");
    const char* last = parts.back().c_str();
    const auto create = [folder, last] {
        return openat(folder, last, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    };
    int file = MakeEntry(ticket, create);
    // A folder an earlier Echoverse left in its place goes when nothing is in it.
    if (file < 0 && errno == EISDIR && RemoveEmptyFolder(folder, parts.back(), 0))
        file = MakeEntry(ticket, create);
    if (file < 0) {
        error = errno;
        close(folder);
        throw Exception(EntryText(name) + L" could not be written (" + SystemError(error) + L")");
    }
    wxInputStream* in = container.GetInputStream();
    char buffer[64 * 1024];
    bool failed = false;
    for (;;) {
        in->Read(buffer, sizeof buffer);
        const std::size_t got = in->LastRead();
        if (got == 0)
            break;
        std::size_t done = 0;
        while (done < got && !failed) {
            const ssize_t put = write(file, buffer + done, got - done);
            if (put < 0 && errno == EINTR)
                continue;
            failed = put <= 0;
            if (failed)
                error = put < 0 ? errno : EIO;
            else
                done += static_cast<std::size_t>(put);
        }
        if (failed)
            break;
    }
    const bool damaged = in->GetLastError() == wxSTREAM_READ_ERROR;
    if (close(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    // Neither leaves a half file behind.
    if (failed || damaged)
        unlinkat(folder, parts.back().c_str(), 0);
    close(folder);
    if (damaged)
        throw Exception(L"its visual entry " + Helpers::LogQuoted(name) + L" is damaged");
    if (failed)
        throw Exception(EntryText(name) + L" could not be written whole (" + SystemError(error) + L")");
}

// The visual folder's path without a trailing separator.
std::string WithoutSeparator(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

namespace {

std::wstring PathManagerFolder(const std::wstring& (Services::PathManager::*folder)() const)
{
    const Services::PathManager* paths = CoreImp::Get().GetPathManager();
    return paths != nullptr ? (paths->*folder)() : std::wstring();
}

}  // namespace

VisualStreamHandler::VisualStreamHandler()
    : VisualStreamHandler(PathManagerFolder(&Services::PathManager::GetVisualFolder),
                          PathManagerFolder(&Services::PathManager::GetUserDataFolder))
{
}

VisualStreamHandler::VisualStreamHandler(const std::wstring& visualFolder, const std::wstring& userDataFolder)
    : visualFolder_(visualFolder), userDataFolder_(userDataFolder)
{
    if (!visualFolder_.empty() && visualFolder_.back() != L'/')
        visualFolder_ += L'/';
}

VisualStreamHandler::~VisualStreamHandler() = default;

const std::vector<std::wstring>& VisualStreamHandler::BuiltInNames()
{
    static const std::vector<std::wstring> names = {L"SONVIA.html",    L"snRoot.swf",     L"snHead.swf", L"snSound.swf",
                                                    L"VisualProp.swf", L"MotionProp.swf", L"player.swf"};
    return names;
}

bool VisualStreamHandler::IsSafeVisualFolder() const
{
    return IsInside(Bytes(visualFolder_), Bytes(userDataFolder_));
}

void VisualStreamHandler::BeginRead()
{
    movieKeys_.keys.clear();
    movieTexts_.clear();
    entryNames_ = EntryNames();
    if (!IsSafeVisualFolder()) {
        Helpers::CoreLog::LogError(L"The visual folder \"" + visualFolder_
                                   + L"\" is not inside the user data folder: nothing in it was deleted.");
        return;
    }
    const int folder = open(Bytes(visualFolder_).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0)
        DeleteFilesBelow(folder, true, 0);
}

VisualStreamHandler::EntryKind VisualStreamHandler::KindOf(const std::wstring& name)
{
    if (name == L"movies.xml")
        return EntryKind::TimeLine;
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && name.compare(dot + 1, std::wstring::npos, L"xml") == 0)
        return EntryKind::Text;
    return EntryKind::File;
}

std::wstring VisualStreamHandler::EntryNames::Take(const std::wstring& name)
{
    const std::vector<std::string> parts = SafeParts(Bytes(name));
    if (parts.empty() || parts.size() > static_cast<std::size_t>(MaxFolderDepth) + 1)
        return EntryText(name) + L" names no place inside the visual folder";
    if (IsBuiltIn(parts.front()))
        return EntryText(name) + L" takes the name of a file of the program";
    std::string path;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        path += parts[i];
        if (files_.count(path) != 0)
            return EntryText(name) + L" needs a folder where the package has a file";
        folders_.insert(path);
        path += '/';
    }
    path += parts.back();
    if (folders_.count(path) != 0)
        return EntryText(name) + L" is a file where the package has a folder";
    files_.insert(path);
    return std::wstring();
}

std::wstring VisualStreamHandler::CheckText(const std::wstring& name, API::IStreamContainer& container)
{
    std::wstring text;
    std::wstring wrong = ReadText(name, container, text);
    if (wrong.empty() && KindOf(name) == EntryKind::TimeLine) {
        wrong = MovieKeys().ReadText(text);
        if (!wrong.empty())
            wrong = EntryText(name) + L" " + wrong;
    }
    return wrong;
}

void* VisualStreamHandler::Read(const std::wstring& name, API::IStreamContainer& container)
{
    switch (KindOf(name)) {
    case EntryKind::TimeLine: {
        std::wstring text;
        std::wstring wrong = ReadText(name, container, text);
        MovieKeys keys;
        if (wrong.empty()) {
            wrong = keys.ReadText(text);
            if (!wrong.empty())
                wrong = EntryText(name) + L" " + wrong;
        }
        if (!wrong.empty())
            throw Exception(wrong);
        movieKeys_.keys.insert(movieKeys_.keys.end(), keys.keys.begin(), keys.keys.end());
        return nullptr;
    }
    case EntryKind::Text: {
        std::wstring text;
        const std::wstring wrong = ReadText(name, container, text);
        if (!wrong.empty())
            throw Exception(wrong);
        std::wstring& stored = movieTexts_[name];
        stored = text;
        return &stored;
    }
    case EntryKind::File:
        break;
    }
    const std::wstring wrong = entryNames_.Take(name);
    if (!wrong.empty())
        throw Exception(wrong);
    WriteFile(name, container);
    return nullptr;
}

void VisualStreamHandler::WriteFile(const std::wstring& name, API::IStreamContainer& container)
{
    if (!IsSafeVisualFolder())
        throw Exception(EntryText(name) + L" has no place: the visual folder \"" + visualFolder_ +
                        L"\" is not inside the user data folder");
    WriteEntryFile(Bytes(visualFolder_), SafeParts(Bytes(name)), name, container);
}

void VisualStreamHandler::Write(API::IStreamContainer& container)
{
    std::vector<std::string> names;
    ListCustomFiles(Bytes(visualFolder_), std::string(), 0, names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::wstring wideName = sonvia::PathText(name);
        // "movies.xml" and the texts are written from memory below; a file of the same name would be a second entry.
        if (wideName == L"movies.xml" || movieTexts_.count(wideName) != 0)
            continue;
        wxDataOutputStream* out = container.PutNextDataEntry(wideName);
        const int file = open((Bytes(visualFolder_) + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue;
        unsigned char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = read(file, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            out->Write8(buffer, static_cast<size_t>(got));
        }
        close(file);
    }
    std::wstring keys;
    SerializationHelper().SaveToString(keys, movieKeys_);
    WriteEntryText(*container.PutNextTextEntry(L"movies.xml"), keys);
    for (const auto& [name, text] : movieTexts_)
        WriteEntryText(*container.PutNextTextEntry(name), text);
}

// ---- a load read away from the GUI thread -------------------------------------------------------

class VisualStreamHandler::Stage : public API::IStreamStage {
public:
    Stage(std::string visual, bool safe) : ticket_(std::move(visual)), visual_(ticket_.Visual()), safe_(safe) {}

    ~Stage() override
    {
        // Once the stages were removed, this folder went with them, and its
        // name may be another's by now.
        if (!folder_.empty() && !ticket_.IsRemoved())
            VisualStages::RemoveFolder(folder_);
        if (!made_.empty())
            VisualStages::ForgetStage(visual_, made_);
    }

    // As VisualStreamHandler::Read, into the stage.
    void Read(const std::wstring& name, API::IStreamContainer& container) override
    {
        std::wstring text;
        switch (KindOf(name)) {
        case EntryKind::TimeLine: {
            std::wstring wrong = ReadText(name, container, text);
            MovieKeys read;
            if (wrong.empty()) {
                wrong = read.ReadText(text);
                if (!wrong.empty())
                    wrong = EntryText(name) + L" " + wrong;
            }
            if (!wrong.empty())
                throw Exception(wrong);
            keys.keys.insert(keys.keys.end(), read.keys.begin(), read.keys.end());
            return;
        }
        case EntryKind::Text: {
            const std::wstring wrong = ReadText(name, container, text);
            if (!wrong.empty())
                throw Exception(wrong);
            texts[name] = std::move(text);
            return;
        }
        case EntryKind::File:
            break;
        }
        const std::wstring wrong = names_.Take(name);
        if (!wrong.empty())
            throw Exception(wrong);
        if (!safe_)
            throw Exception(EntryText(name) + L" has no place: the visual folder \"" + sonvia::PathText(visual_) +
                            L"\" is not inside the user data folder");
        if (!MakeFolder())
            throw Exception(L"the folder of " + EntryText(name) + L" could not be made (" + SystemError(errno) + L")");
        WriteEntryFile(folder_, SafeParts(Bytes(name)), name, container, &ticket_);
    }

    // The stage's folder beside the visual folder, made once.
    bool MakeFolder()
    {
        if (!folder_.empty())
            return true;
        std::string pattern = VisualStages::Prefix(visual_) + "XXXXXX";
        if (ticket_.MakeStageFolder(pattern) != 0)
            return false;
        folder_ = pattern;
        made_ = pattern;
        return true;
    }

    // How the staged folder took the visual folder's place.
    enum class Taken {
        No,          // not yet, or put back
        Left,        // the visual folder is not the program's to change: nothing moved
        Exchanged,   // swapped in one step: the folder holds the files before
        Renamed,     // there was no visual folder: the staged one is it now
        ThroughOld,  // the visual folder went aside as the folder, the staged one took its place
    };

    MovieKeys keys;
    std::map<std::wstring, std::wstring> texts;
    EntryNames names_;
    const VisualStages::Ticket ticket_;
    const std::string& visual_;  // without a trailing separator
    const bool safe_;
    // Holds the files read; once taken, the ones they replaced.
    std::string folder_;
    // The stage's folder as it was made: this process's until the stage ends.
    std::string made_;
    Taken taken_ = Taken::No;
    // The staged folder's own name, once taken.
    std::string staged_;
    // The program's files that moved along into the visual folder.
    std::vector<std::string> moved_;
};

std::unique_ptr<API::IStreamStage> VisualStreamHandler::NewStage()
{
    return std::make_unique<Stage>(WithoutSeparator(Bytes(visualFolder_)), IsSafeVisualFolder());
}

void VisualStreamHandler::TakeStage(API::IStreamStage& stage)
{
    auto& staged = static_cast<Stage&>(stage);
    if (staged.taken_ != Stage::Taken::No)
        return;
    // Outside the user data folder the stage wrote no file (it refused any).
    if (!IsSafeVisualFolder()) {
        Helpers::CoreLog::LogError(L"The visual folder \"" + visualFolder_
                                   + L"\" is not inside the user data folder: nothing in it was deleted.");
        staged.taken_ = Stage::Taken::Left;
        return;
    }
    if (!TakeStagedFolder(staged)) {
        const int error = errno;
        throw Exception(L"the visual folder \"" + visualFolder_ + L"\" could not take its files (" +
                        SystemError(error) + L")");
    }
}

void VisualStreamHandler::PutBackStage(API::IStreamStage& stage)
{
    auto& staged = static_cast<Stage&>(stage);
    if (PutBackStagedFolder(staged))
        staged.taken_ = Stage::Taken::No;
    else
        Helpers::CoreLog::LogError(L"The visual folder \"" + visualFolder_ +
                                   L"\" could not get back the files it had before (" + SystemError(errno) + L")");
}

void VisualStreamHandler::ApplyStage(API::IStreamStage& stage)
{
    TakeStage(stage);
    auto& staged = static_cast<Stage&>(stage);
    movieKeys_ = std::move(staged.keys);
    movieTexts_ = std::move(staged.texts);
}

bool VisualStreamHandler::TakeStagedFolder(Stage& stage)
{
    if (!stage.MakeFolder())
        return false;
    const std::string& visual = stage.visual_;
    const std::string staged = stage.folder_;
    struct stat live;
    const bool there = lstat(visual.c_str(), &live) == 0;
    if (there) {
        if (!S_ISDIR(live.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        // A visual folder this user may not change (read-only) cannot give
        // its files up: the load is refused before anything moves.
        if (faccessat(AT_FDCWD, visual.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return false;
    }
    // The files that come with the program move along, all of them or none.
    std::vector<std::string> moved;
    const auto moveBack = [&staged, &visual, &moved] {
        for (const std::string& name : moved)
            rename((staged + "/" + name).c_str(), (visual + "/" + name).c_str());
    };
    for (const std::wstring& builtIn : BuiltInNames()) {
        const std::string name = Bytes(builtIn);
        if (rename((visual + "/" + name).c_str(), (staged + "/" + name).c_str()) == 0) {
            moved.push_back(name);
        } else if (errno != ENOENT) {
            const int error = errno;
            moveBack();
            errno = error;
            return false;
        }
    }
    // The folder's mode, once nothing more moves into it.
    if (there)
        chmod(staged.c_str(), live.st_mode & 07777);
    const auto taken = [&stage, &staged, &moved](Stage::Taken how, std::string folder) {
        stage.taken_ = how;
        stage.staged_ = staged;
        stage.moved_ = std::move(moved);
        stage.folder_ = std::move(folder);
        return true;
    };
    // One step where the system can: the folder is never seen half made.
    if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, visual.c_str(), RENAME_EXCHANGE) == 0)
        return taken(Stage::Taken::Exchanged, staged);
    const int error = errno;
    if (error == ENOENT && rename(staged.c_str(), visual.c_str()) == 0)
        return taken(Stage::Taken::Renamed, std::string());
    if (error == EINVAL || error == ENOSYS) {
        const std::string old = staged + "-old";
        if (rename(visual.c_str(), old.c_str()) == 0) {
            if (rename(staged.c_str(), visual.c_str()) == 0)
                return taken(Stage::Taken::ThroughOld, old);
            rename(old.c_str(), visual.c_str());
        }
    }
    // The stage's own again, to give the files back and to go.
    chmod(staged.c_str(), S_IRWXU);
    moveBack();
    errno = error;
    return false;
}

bool VisualStreamHandler::PutBackStagedFolder(Stage& stage)
{
    const std::string& visual = stage.visual_;
    const std::string& staged = stage.staged_;
    bool back = true;
    switch (stage.taken_) {
    case Stage::Taken::No:
    case Stage::Taken::Left:
        return true;
    case Stage::Taken::Exchanged:
        back = renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, visual.c_str(), RENAME_EXCHANGE) == 0;
        break;
    case Stage::Taken::Renamed:
        back = rename(visual.c_str(), staged.c_str()) == 0;
        break;
    case Stage::Taken::ThroughOld:
        back = rename(visual.c_str(), staged.c_str()) == 0;
        if (back && rename(stage.folder_.c_str(), visual.c_str()) != 0) {
            const int error = errno;
            rename(staged.c_str(), visual.c_str());
            errno = error;
            back = false;
        }
        break;
    }
    if (!back)
        return false;
    // The staged folder holds what it read again, with the program's files,
    // which go back: it is the stage's own again, whatever the visual
    // folder's mode it took.
    stage.folder_ = staged;
    chmod(staged.c_str(), S_IRWXU);
    for (const std::string& name : stage.moved_)
        rename((staged + "/" + name).c_str(), (visual + "/" + name).c_str());
    stage.moved_.clear();
    return true;
}

int VisualStreamHandler::RemoveStages(const std::wstring& visualFolder, const std::wstring& userDataFolder,
                                      StagesOf whose)
{
    if (!IsInside(Bytes(visualFolder), Bytes(userDataFolder)))
        return 0;
    const std::string visual = WithoutSeparator(Bytes(visualFolder));
    return whose == StagesOf::EveryRun ? VisualStages::RemoveAll(visual) : VisualStages::RemoveOwn(visual);
}

void VisualStreamHandler::ResetMovieIndex()
{
    movieIndex_ = 0;
}

std::wstring VisualStreamHandler::GetMovieForTime(int time)
{
    const std::vector<MovieKey>& keys = movieKeys_.keys;
    const int count = static_cast<int>(keys.size());
    if (count == 0 || movieIndex_ >= count)
        return std::wstring();
    if (movieIndex_ == 0) {
        movieIndex_ = 1;
        const auto found = movieTexts_.find(keys[0].fileName);
        return found != movieTexts_.end() ? found->second : std::wstring();
    }
    int position = movieIndex_;
    while (position < count && keys[static_cast<std::size_t>(position)].time <= time)
        ++position;
    if (position == movieIndex_)
        return std::wstring();
    movieIndex_ = position;
    const auto found = movieTexts_.find(keys[static_cast<std::size_t>(position - 1)].fileName);
    return found != movieTexts_.end() ? found->second : std::wstring();
}

void VisualStreamHandler::SetFirstMovieLocation(const std::wstring& text)
{
    if (movieKeys_.keys.empty()) {
        // A bare room saved bare stays without a time line.
        if (text.empty())
            return;
        movieKeys_.keys.emplace_back(0, FreeTextName());
    }
    movieTexts_[movieKeys_.keys.front().fileName] = text;
}

std::wstring VisualStreamHandler::FreeTextName() const
{
    // Neither another text nor a custom file of the folder, which Write
    // would leave out under that name.
    for (int number = 1;; ++number) {
        const std::wstring name = number == 1 ? std::wstring(L"scene.xml") : L"scene" + std::to_wstring(number) + L".xml";
        struct stat info;
        if (movieTexts_.count(name) == 0 && lstat((Bytes(visualFolder_) + Bytes(name)).c_str(), &info) != 0)
            return name;
    }
}

}  // namespace IO
}  // namespace Sonvia
