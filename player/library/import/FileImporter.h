#pragma once

#include "IImporter.h"
#include "ImportLeftOut.h"

#include "metadata/MetaMap.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace Sonvia::Services
{

class ImportBatch;
class StatusManager;

// What the folder and file importer asks of the engine service, which owns
// every use of the engine. Empty members: no file type is known (no local
// file is imported) and no tag is read.
struct FileImporterServices
{
    // Appends the file name extensions (without the dot) that the engine's
    // decoders open.
    std::function<void(std::vector<std::wstring>& types)> importFileTypes;
    // Fills the record with the tags of a local file that is not playing.
    // Called on the import worker; the engine service keeps it apart from a
    // song the GUI thread loads at the same time.
    std::function<void(const std::wstring& path, API::IMetadata* record)> audioFileInfo;
    // The status texts; the core's when null.
    StatusManager* status = nullptr;
};

// The importer "files": a folder with all its subfolders, a single audio file,
// or a web location (http or ftp) into the library and, unless the target is
// -2, into a playlist. Which local files count as audio is the engine's word:
// their extensions must be among the engine's import file types (any letter
// case). A song already in the library (same location) is not read again; it
// is only appended to the target playlist, once more on every import.
//
// Runs on the import worker. Hidden files and folders are left out; links
// are followed, but a folder reached twice (a link cycle) is walked once. A
// folder that cannot be read, and a file with an audio extension that the
// engine cannot open as audio (or that is no plain file), is left out with a
// log line (a folder also with a status text) and the walk goes on; the
// import manager tells the user how many at the end.
class FileImporter : public API::IImporter, public ImportLeftOut
{
public:
    explicit FileImporter(FileImporterServices services = {});
    ~FileImporter() override;
    FileImporter(const FileImporter&) = delete;
    FileImporter& operator=(const FileImporter&) = delete;

    // Stores the library and adds the engine's import file types to the list.
    void SetLibrary(API::ILibrary* library) override;
    void Import(const std::wstring& path, API::IProgressCallback* progress, int playlistId,
                const std::wstring& referrer) override;
    std::wstring GetName() override { return L"files"; }
    bool IsEnabled() override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }

    SONVIA_RESERVED_SLOTS

    // One file (local) or web location into the library and the playlist.
    void ImportFile(const std::wstring& path, int playlistId, bool local);

    std::vector<std::wstring> TakeLeftOutNotes() override;

    const std::vector<std::wstring>& GetExtensions() const { return mExtensions; }
    // The text after the last dot of the file name, empty when none.
    static std::wstring ExtensionOf(const std::wstring& path);
    // The file name without its extension.
    static std::wstring BaseNameOf(const std::wstring& path);

private:
    void Walk(const std::wstring& folder, API::IProgressCallback* progress, int playlistId);
    // The subfolders of the folder first, each with all it holds, then its
    // files. False once the import is cancelled.
    bool WalkFolder(const std::wstring& folder);
    bool IsCancelled();
    bool HasImportExtension(const std::wstring& path) const;
    // False when the folder was walked already in this import.
    bool Visit(const std::wstring& folder);
    void ShowStatus(const std::wstring& text);
    void SkipFolder(const std::wstring& folder);
    // Logged and counted.
    void LeaveOut(const std::wstring& path, const std::wstring& reason);

    FileImporterServices mServices;
    API::ILibrary* mLibrary = nullptr;
    // Lower case, each once.
    std::vector<std::wstring> mExtensions;
    API::IProgressCallback* mProgress = nullptr;
    int mPlaylistId = -2;
    std::wstring mReferrer;
    bool mEnabled = true;
    // The writes of the import in progress.
    std::unique_ptr<ImportBatch> mBatch;
    std::set<std::pair<dev_t, ino_t>> mVisited;
    // Since the last TakeLeftOutNotes.
    int mFilesLeftOut = 0;
    int mFoldersSkipped = 0;
};

} // namespace Sonvia::Services
