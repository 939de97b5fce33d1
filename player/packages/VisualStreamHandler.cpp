#include "VisualStreamHandler.h"

#include "EntryText.h"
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
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia {
namespace IO {

namespace {

constexpr int MaxFolderDepth = 64;

std::string Bytes(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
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
                                       Helpers::LogQuoted(Helpers::FromUtf8(name)));
    if (depth < MaxFolderDepth)
        for (const std::string& name : folders) {
            const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                DeleteFilesBelow(child, false, depth + 1);
        }
    closedir(listing);
}

// The parts of an entry name, or nothing when the name is absolute or has an
// empty, "." or ".." part (every file must land inside the visual folder), or
// lies deeper in folders than a load can empty again.
std::vector<std::string> SafeParts(const std::string& name)
{
    std::vector<std::string> parts;
    if (name.empty() || name.front() == '/')
        return {};
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == ".." || parts.size() > static_cast<std::size_t>(MaxFolderDepth))
            return {};
        parts.push_back(part);
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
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


// Writes the current entry's data as the file of those parts below `top`,
// making the folders between. Damaged data leaves no half file and throws;
// a file that cannot be made or written whole is logged.
void WriteEntryFile(const std::string& top, const std::vector<std::string>& parts, const std::wstring& name,
                    API::IStreamContainer& container)
{
    int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    for (std::size_t i = 0; folder >= 0 && i + 1 < parts.size(); ++i) {
        if (mkdirat(folder, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
            close(folder);
            folder = -1;
            break;
        }
        const int child = openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = child;
    }
    if (folder < 0) {
        Helpers::CoreLog::LogError(L"The folder of a visual entry could not be made: " + Helpers::LogQuoted(name));
        return;
    }
    const int file = openat(folder, parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0) {
        close(folder);
        Helpers::CoreLog::LogError(L"A visual file could not be created: " + Helpers::LogQuoted(name));
        return;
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
            if (!failed)
                done += static_cast<std::size_t>(put);
        }
        if (failed)
            break;
    }
    const bool damaged = in->GetLastError() == wxSTREAM_READ_ERROR;
    if (close(file) != 0)
        failed = true;
    // A damaged entry leaves no half file behind.
    if (failed || damaged)
        unlinkat(folder, parts.back().c_str(), 0);
    close(folder);
    if (damaged)
        throw Exception(L"its visual entry " + Helpers::LogQuoted(name) + L" is damaged");
    if (failed)
        Helpers::CoreLog::LogError(L"A visual file could not be written whole: " + Helpers::LogQuoted(name));
}

// Removes everything below the folder open at `folder` (which it closes),
// folders too; links are removed, never followed.
void RemoveBelow(int folder, int depth)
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
        (S_ISDIR(info.st_mode) ? folders : files).push_back(name);
    }
    for (const std::string& name : files)
        unlinkat(folder, name.c_str(), 0);
    for (const std::string& name : folders) {
        const int child = depth < MaxFolderDepth
                              ? openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                              : -1;
        if (child >= 0)
            RemoveBelow(child, depth + 1);
        unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
    closedir(listing);
}

// Removes the folder with everything in it; nothing when it is no folder.
void RemoveTree(const std::string& path)
{
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    RemoveBelow(folder, 0);
    rmdir(path.c_str());
}

// The visual folder's path without a trailing separator.
std::string WithoutSeparator(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// What a stage's folder is called: beside the visual folder, so that it
// can take its place by a rename.
std::string StagePrefix(const std::string& visual)
{
    return visual + ".loading-";
}

// A scene text ("*.xml"), kept in memory rather than written.
bool IsText(const std::wstring& name)
{
    const std::size_t dot = name.rfind(L'.');
    return dot != std::wstring::npos && name.compare(dot + 1, std::wstring::npos, L"xml") == 0
           && name.find(L'/', dot) == std::wstring::npos;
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
    const std::string visual = RealPath(Bytes(visualFolder_));
    const std::string userData = RealPath(Bytes(userDataFolder_));
    return !visual.empty() && visual != "/" && !userData.empty() && userData != "/"
           && visual.size() > userData.size() + 1 && visual.compare(0, userData.size(), userData) == 0
           && visual[userData.size()] == '/';
}

void VisualStreamHandler::BeginRead()
{
    movieKeys_.keys.clear();
    movieTexts_.clear();
    if (!IsSafeVisualFolder()) {
        Helpers::CoreLog::LogError(L"The visual folder \"" + visualFolder_
                                   + L"\" is not inside the user data folder: nothing in it was deleted.");
        return;
    }
    const int folder = open(Bytes(visualFolder_).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0)
        DeleteFilesBelow(folder, true, 0);
}

void* VisualStreamHandler::Read(const std::wstring& name, API::IStreamContainer& container)
{
    if (name == L"movies.xml") {
        std::wstring text;
        ReadJoinedLines(container, text);
        SerializationHelper().LoadFromString(text, movieKeys_);
        return nullptr;
    }
    if (IsText(name)) {
        std::wstring text;
        ReadJoinedLines(container, text);
        std::wstring& stored = movieTexts_[name];
        stored = text;
        return &stored;
    }
    WriteFile(name, container);
    return nullptr;
}

void VisualStreamHandler::WriteFile(const std::wstring& name, API::IStreamContainer& container)
{
    const std::vector<std::string> parts = SafeParts(Bytes(name));
    if (parts.empty() || (parts.size() == 1 && IsBuiltIn(parts[0]))) {
        Helpers::CoreLog::LogError(L"A visual entry was refused: " + Helpers::LogQuoted(name));
        return;
    }
    if (!IsSafeVisualFolder()) {
        Helpers::CoreLog::LogError(L"The visual folder is not inside the user data folder: "
                                   + Helpers::LogQuoted(name) + L" was not written.");
        return;
    }
    WriteEntryFile(Bytes(visualFolder_), parts, name, container);
}

void VisualStreamHandler::Write(API::IStreamContainer& container)
{
    std::vector<std::string> names;
    ListCustomFiles(Bytes(visualFolder_), std::string(), 0, names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::wstring wideName = Helpers::FromUtf8(name);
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
    Stage(std::string visual, bool safe) : visual_(std::move(visual)), safe_(safe) {}

    ~Stage() override
    {
        if (!folder_.empty())
            RemoveTree(folder_);
        RemoveLeftovers();
    }

    void Read(const std::wstring& name, API::IStreamContainer& container) override
    {
        if (name == L"movies.xml") {
            std::wstring text;
            ReadJoinedLines(container, text);
            SerializationHelper().LoadFromString(text, keys);
            return;
        }
        if (IsText(name)) {
            std::wstring text;
            ReadJoinedLines(container, text);
            texts[name] = std::move(text);
            return;
        }
        const std::vector<std::string> parts = SafeParts(Bytes(name));
        if (parts.empty() || (parts.size() == 1 && IsBuiltIn(parts[0]))) {
            Helpers::CoreLog::LogError(L"A visual entry was refused: " + Helpers::LogQuoted(name));
            return;
        }
        if (!safe_) {
            Helpers::CoreLog::LogError(L"The visual folder is not inside the user data folder: "
                                       + Helpers::LogQuoted(name) + L" was not written.");
            return;
        }
        if (MakeFolder())
            WriteEntryFile(folder_, parts, name, container);
        else
            Helpers::CoreLog::LogError(L"The folder of a visual entry could not be made: " + Helpers::LogQuoted(name));
    }

    // The stage's folder beside the visual folder, made once.
    bool MakeFolder()
    {
        if (!folder_.empty())
            return true;
        std::string pattern = StagePrefix(visual_) + "XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return false;
        folder_ = pattern;
        return true;
    }

    // Folders of stages that a run which ended abruptly left behind.
    void RemoveLeftovers() const
    {
        const std::size_t slash = visual_.rfind('/');
        if (slash == std::string::npos)
            return;
        const std::string parent = visual_.substr(0, slash);
        const std::string prefix = StagePrefix(visual_).substr(slash + 1);
        DIR* listing = opendir(parent.c_str());
        if (listing == nullptr)
            return;
        std::vector<std::string> left;
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0)
                left.push_back(parent + "/" + name);
        }
        closedir(listing);
        for (const std::string& path : left)
            RemoveTree(path);
    }

    MovieKeys keys;
    std::map<std::wstring, std::wstring> texts;
    const std::string visual_;  // without a trailing separator
    const bool safe_;
    // Holds the files read; once applied, the ones they replaced.
    std::string folder_;
};

std::unique_ptr<API::IStreamStage> VisualStreamHandler::NewStage()
{
    return std::make_unique<Stage>(WithoutSeparator(Bytes(visualFolder_)), IsSafeVisualFolder());
}

void VisualStreamHandler::ApplyStage(API::IStreamStage& stage)
{
    auto& staged = static_cast<Stage&>(stage);
    movieKeys_ = std::move(staged.keys);
    movieTexts_ = std::move(staged.texts);
    if (!IsSafeVisualFolder()) {
        Helpers::CoreLog::LogError(L"The visual folder \"" + visualFolder_
                                   + L"\" is not inside the user data folder: nothing in it was deleted.");
        return;
    }
    if (!TakeStagedFolder(staged))
        Helpers::CoreLog::LogError(L"The visual folder \"" + visualFolder_ + L"\" could not take the package's files: "
                                   + Helpers::FromUtf8(std::strerror(errno)) + L".");
}

bool VisualStreamHandler::TakeStagedFolder(Stage& stage)
{
    if (!stage.MakeFolder())
        return false;
    const std::string visual = stage.visual_;
    const std::string& staged = stage.folder_;
    struct stat live;
    if (lstat(visual.c_str(), &live) == 0) {
        if (!S_ISDIR(live.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        chmod(staged.c_str(), live.st_mode & 07777);
    }
    // The files that come with the program move along.
    std::vector<std::string> moved;
    for (const std::wstring& builtIn : BuiltInNames()) {
        const std::string name = Bytes(builtIn);
        if (rename((visual + "/" + name).c_str(), (staged + "/" + name).c_str()) == 0)
            moved.push_back(name);
    }
    // One step where the system can: the folder is never seen half made.
    if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, visual.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    const int error = errno;
    if (error == ENOENT && rename(staged.c_str(), visual.c_str()) == 0) {
        stage.folder_.clear();
        return true;
    }
    if (error == EINVAL || error == ENOSYS) {
        const std::string old = staged + "-old";
        if (rename(visual.c_str(), old.c_str()) == 0) {
            if (rename(staged.c_str(), visual.c_str()) == 0) {
                stage.folder_ = old;
                return true;
            }
            rename(old.c_str(), visual.c_str());
        }
    }
    for (const std::string& name : moved)
        rename((staged + "/" + name).c_str(), (visual + "/" + name).c_str());
    errno = error;
    return false;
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
