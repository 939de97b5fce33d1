/*
 * Brings a folder tree, a single file or a web location into the library and, if asked, into a
 * playlist. Import picks the route by the kind of path, and each route ends in ImportFile, which
 * reads the tags and queues the database write in a batch. Import flushes that batch at the end,
 * so reading and writing are separate steps. SetLibrary must come first: without a library nothing
 * is imported, and the extensions it gathers decide which local files are taken. Files and folders
 * left out are counted until TakeLeftOutNotes collects them.
 */
#include "FileImporter.h"

#include "FileSystemPath.h"
#include "ImportBatch.h"
#include "LibrarySchema.h"

#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/ScopedStatus.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include <sys/stat.h>

namespace Sonvia::Services
{

namespace
{

std::wstring Lower(std::wstring text)
{
    for (wchar_t& character : text)
        character = static_cast<wchar_t>(std::towlower(character));
    return text;
}

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Follows links, as stat does, so a link to a folder counts as a folder. A path that cannot be
// examined is of no kind, and Import then does nothing with it.
bool HasKind(const std::wstring& path, mode_t kind)
{
    struct stat status;
    return ::stat(sonvia::PathBytes(path).c_str(), &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

void LogError(const std::wstring& text)
{
    Helpers::CoreLog::LogError(L"Import: " + text);
}

void LogWarning(const std::wstring& text)
{
    Helpers::CoreLog::LogWarning(L"Import: " + text);
}

} // namespace

FileImporter::FileImporter(FileImporterServices services) : mServices(std::move(services)) {}

FileImporter::~FileImporter() = default;

std::wstring FileImporter::ExtensionOf(const std::wstring& path)
{
    // The folder part is cut off first, so a dot in a folder name is not taken for the start of an
    // extension: "/a.b/song" has none, and "/a/Track.01.MP3" gives "MP3".
    const std::wstring name = FileNameOf(path);
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

std::wstring FileImporter::BaseNameOf(const std::wstring& path)
{
    const std::wstring name = FileNameOf(path);
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

void FileImporter::SetLibrary(API::ILibrary* library)
{
    mLibrary = library;
    if (!mServices.importFileTypes)
        return;
    std::vector<std::wstring> types;
    mServices.importFileTypes(types);
    for (const std::wstring& type : types)
    {
        const std::wstring lower = Lower(type);
        // Calling SetLibrary again only adds types that are new; earlier ones stay in the list.
        if (std::find(mExtensions.begin(), mExtensions.end(), lower) == mExtensions.end())
            mExtensions.push_back(lower);
    }
}

bool FileImporter::HasImportExtension(const std::wstring& path) const
{
    const std::wstring extension = Lower(ExtensionOf(path));
    return std::find(mExtensions.begin(), mExtensions.end(), extension) != mExtensions.end();
}

void FileImporter::Import(const std::wstring& path, API::IProgressCallback* progress, int playlistId,
                          const std::wstring& referrer)
{
    if (mLibrary == nullptr)
        return;
    mReferrer = referrer;
    // While this batch exists, ImportFile adds its writes to it instead of flushing each file by
    // itself.
    mBatch = std::make_unique<ImportBatch>(mLibrary);
    try
    {
        // A web location is never looked for on this machine.
        if (IsWebLocation(path))
        {
            ImportFile(path, playlistId, false);
        }
        else if (HasKind(path, S_IFDIR))
        {
            Walk(path, progress, playlistId);
        }
        else if (HasKind(path, S_IFREG))
        {
            // A file named directly must still have an import extension; ImportFile checks it.
            ImportFile(path, playlistId, true);
        }
        // Reached after a cancelled walk too, so the songs queued before the cancel are still
        // written.
        mBatch->Flush();
    }
    catch (...)
    {
        // Walk clears the progress pointer only on a normal return. It must not stay set after an
        // exception, because the callback is only sure to live as long as the call.
        mProgress = nullptr;
        mBatch.reset();
        throw;
    }
    mBatch.reset();
}

void FileImporter::Walk(const std::wstring& folder, API::IProgressCallback* progress, int playlistId)
{
    mProgress = progress;
    mPlaylistId = playlistId;
    // The record of visited folders holds for one walk only; a later import of the same folder
    // must walk it again.
    mVisited.clear();
    // The starting folder is marked as well, so a link inside it that leads back to it is not
    // followed.
    Visit(folder);
    WalkFolder(folder);
    mProgress = nullptr;
}

bool FileImporter::WalkFolder(const std::wstring& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator listing(sonvia::ToPath(folder), error);
    if (error)
    {
        // An unreadable folder is not a cancel: true lets the parent go on with its other entries.
        SkipFolder(folder);
        return true;
    }
    // Avoids a double slash when the folder is the root: "/" and "a" give "/a", "/music" and "a"
    // give "/music/a". The path is also the key for finding a song again, so its form matters.
    const std::wstring prefix = !folder.empty() && folder.back() == L'/' ? folder : folder + L"/";
    std::vector<std::wstring> folders;
    std::vector<std::wstring> files;
    for (; !error && listing != fs::directory_iterator(); listing.increment(error))
    {
        const std::wstring name = sonvia::FromPath(listing->path().filename());
        // Only entries found in a listing are tested, so a hidden folder that is itself the import
        // path is still walked.
        if (name.empty() || name[0] == L'.')
            continue;
        // Links count as what they point at.
        std::error_code unknown;
        (listing->is_directory(unknown) ? folders : files).push_back(prefix + name);
    }
    for (const std::wstring& path : folders)
    {
        if (IsCancelled())
            return false;
        if (!Visit(path))
            continue;
        ShowStatus(L"Scanning \"" + path + L"\"");
        // False travels up through all levels of the recursion, so a cancel deep in the tree also
        // stops the folders above.
        if (!WalkFolder(path))
            return false;
    }
    for (const std::wstring& path : files)
    {
        if (IsCancelled())
            return false;
        ImportFile(path, mPlaylistId, true);
    }
    return true;
}

bool FileImporter::IsCancelled()
{
    return mProgress != nullptr && mProgress->IsCancelled();
}

bool FileImporter::Visit(const std::wstring& folder)
{
    struct stat status;
    // A folder that cannot be examined counts as new, so that WalkFolder tries it and reports the
    // failure instead of passing over it silently.
    if (::stat(sonvia::PathBytes(folder).c_str(), &status) != 0)
        return true;
    // Device and inode together identify the folder whatever path or link led to it; insert
    // reports false when the pair is already there.
    return mVisited.insert({status.st_dev, status.st_ino}).second;
}

void FileImporter::SkipFolder(const std::wstring& folder)
{
    LogError(L"the folder " + Helpers::LogQuoted(folder) + L" cannot be read; it was skipped.");
    ShowStatus(L"Skipped \"" + folder + L"\": it cannot be read");
    ++mFoldersSkipped;
}

void FileImporter::LeaveOut(const std::wstring& path, const std::wstring& reason)
{
    LogWarning(Helpers::LogQuoted(path) + L" was left out: " + reason);
    ++mFilesLeftOut;
}

std::vector<std::wstring> FileImporter::TakeLeftOutNotes()
{
    std::vector<std::wstring> notes;
    if (mFilesLeftOut > 0)
    {
        notes.push_back(CountOf(mFilesLeftOut, L"file was", L"files were") +
                        L" not imported: the player cannot open " + (mFilesLeftOut == 1 ? L"it" : L"them") +
                        L" as audio.");
    }
    if (mFoldersSkipped > 0)
    {
        notes.push_back(CountOf(mFoldersSkipped, L"folder", L"folders") + L" could not be read; what " +
                        (mFoldersSkipped == 1 ? L"it holds" : L"they hold") + L" was not imported.");
    }
    // Each call reports only what was left out since the one before.
    mFilesLeftOut = 0;
    mFoldersSkipped = 0;
    return notes;
}

void FileImporter::ShowStatus(const std::wstring& text)
{
    StatusManager* status = mServices.status != nullptr ? mServices.status : CoreImp::Get().GetStatusManager();
    Helpers::ScopedStatus shown(status, text);
}

// Checks run from cheap to costly: the extension, then the library lookup, and only for a new song
// the file itself and its tags. A file that is left out returns before anything is queued.
void FileImporter::ImportFile(const std::wstring& path, int playlistId, bool local)
{
    if (mLibrary == nullptr)
        return;
    if (local && !HasImportExtension(path))
        return;

    const int songId = mLibrary->FindSongId(path, false);
    const bool toPlaylist = playlistId != LibrarySchema::LibraryPlaylistId;
    // Without a batch (a call from outside Import) the file is written at once.
    std::unique_ptr<ImportBatch> ownBatch;
    ImportBatch* batch = mBatch.get();
    if (batch == nullptr)
    {
        ownBatch = std::make_unique<ImportBatch>(mLibrary);
        batch = ownBatch.get();
    }

    if (songId != -1)
    {
        // An id of 0 is neither -1, which would add the song, nor an entry a playlist can take, so
        // nothing is queued for it.
        if (toPlaylist && songId != 0)
        {
            API::ILibrary* library = mLibrary;
            batch->Add(path, [library, playlistId, songId] { library->AppendPlaylistEntry(playlistId, songId, 0); });
        }
    }
    else
    {
        API::MetaMap record;
        if (local)
        {
            // A pipe or device would keep the engine's read waiting.
            struct stat status;
            if (::stat(sonvia::PathBytes(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            {
                LeaveOut(path, L"it is not a plain file.");
                return;
            }
            // Without a tag reader the channel test is skipped as well, and the song is added
            // under its file name.
            if (mServices.audioFileInfo)
            {
                try
                {
                    mServices.audioFileInfo(path, &record);
                }
                catch (const Exception& failure)
                {
                    // The exception ends here so that one bad file does not stop the whole walk.
                    LeaveOut(path, L"its tags cannot be read: " + failure.GetMessage());
                    return;
                }
                // The engine tells the channels of every file it opens.
                if (record.find(API::CHANNELS) == record.end())
                {
                    LeaveOut(path, L"the engine cannot open it as audio.");
                    return;
                }
            }
            // A song without a title goes by its file name.
            auto name = record.find(API::NAME);
            if (name == record.end() || name->second.empty())
                record[API::NAME] = BaseNameOf(path);
        }
        else
        {
            record[API::NAME] = BaseNameOf(path);
            record[API::LOCATION] = path;
            if (!mReferrer.empty())
                record[API::REFERRER] = mReferrer;
        }
        ShowStatus(L"Importing \"" + record[API::NAME] + L"\"");

        API::ILibrary* library = mLibrary;
        // The write may run after this call has returned, so it holds its own copies of the path
        // and record. The playlist entry is made inside it because the song's id is known only
        // once AddSong has run; an id of 0 gets no entry.
        batch->Add(path, [library, path, record, playlistId, toPlaylist]() mutable {
            const int added = library->AddSong(path, record, true);
            if (added != 0 && toPlaylist)
                library->AppendPlaylistEntry(playlistId, added, 0);
        });
    }
    if (ownBatch != nullptr)
        ownBatch->Flush();
}

} // namespace Sonvia::Services
