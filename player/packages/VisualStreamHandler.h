#pragma once

#include "IStreamHandler.h"
#include "MovieKeys.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Sonvia {
namespace IO {

// The folder "visual": the custom pictures, videos and movies of the visual
// folder, "movies.xml" (which scene text shows from which play time on) and
// the scene texts themselves (the XML entries, kept in memory). The files that
// come with the program are never packed, replaced or deleted.
class VisualStreamHandler : public API::IStreamHandler {
public:
    // The path manager's visual and user data folders.
    VisualStreamHandler();
    // `visualFolder` is the user's visual folder; it must lie inside
    // `userDataFolder`, or loading a package deletes and writes nothing there.
    VisualStreamHandler(const std::wstring& visualFolder, const std::wstring& userDataFolder);
    ~VisualStreamHandler() override;

    bool IsSingleEntry() override { return false; }
    // Deletes every file under the visual folder but the built-in ones (also
    // in subfolders, also hidden ones; no link is followed out), and forgets
    // the keys and texts.
    void BeginRead() override;
    void EndRead() override {}
    // "movies.xml" becomes the keys; another "*.xml" entry becomes a text, and
    // a pointer to it (owned by the handler) comes back; any other entry
    // becomes a file under the visual folder. Throws Exception for an entry
    // it cannot take whole (no half file stays): a name EntryNames refuses,
    // a time line or text that is not whole, damaged data, a file that
    // cannot be written.
    void* Read(const std::wstring& name, API::IStreamContainer& container) override;
    // The custom files, also those in subfolders ("a/b.png"), then
    // "movies.xml", then each text.
    void Write(API::IStreamContainer& container) override;
    // A load read away from the GUI thread: the stage reads as Read does,
    // into a folder of its own beside the visual folder (VisualStages),
    // which takes the visual folder's place (with the built-in files) as the
    // load is made current (TakeStage, throwing when it cannot, as where the
    // visual folder may not be changed, the visual folder then as it was);
    // PutBackStage puts the folder before back in its place. The folder with the files the stage replaced, or with the
    // ones of a load dropped, goes with the stage, off the GUI thread.
    std::unique_ptr<API::IStreamStage> NewStage() override;
    void TakeStage(API::IStreamStage& stage) override;
    void PutBackStage(API::IStreamStage& stage) override;
    // The keys and texts read become current (the folder taken first).
    void ApplyStage(API::IStreamStage& stage) override;
    // Whose stage folders RemoveStages removes: this process's (a close), or
    // every run's (the start of the one player; no other run is at a load).
    enum class StagesOf { ThisRun, EveryRun };
    // Removes the stage folders beside the visual folder and keeps the
    // stages under way from adding to them (VisualStages::RemoveOwn or
    // RemoveAll); only when the visual folder lies inside the user data
    // folder. How many it removed.
    static int RemoveStages(const std::wstring& visualFolder, const std::wstring& userDataFolder, StagesOf whose);
    std::wstring GetName() override { return L"visual"; }
    // The texts Read hands out stay the handler's.
    void DeleteReadResult(void*) override {}
    SONVIA_RESERVED_SLOTS

    void ResetMovieIndex();
    // The text to show now, or "" when nothing changes.
    std::wstring GetMovieForTime(int time);
    // Stores `text` as the text of the first key's file name; without keys, a
    // text that is not empty gets a key at time 0 under a name of its own.
    void SetFirstMovieLocation(const std::wstring& text);

    MovieKeys& GetMovieKeys() { return movieKeys_; }
    std::map<std::wstring, std::wstring>& GetMovieTexts() { return movieTexts_; }

    static const std::vector<std::wstring>& BuiltInNames();

    // What a load makes of an entry (by its name inside the folder).
    enum class EntryKind { TimeLine, Text, File };
    static EntryKind KindOf(const std::wstring& name);
    // The names of a package's visual files, given one by one as a load
    // meets them: why a load refuses one ("" when it takes it). A name must
    // be relative, of plain parts (no "", "." or "..", no NUL, each a file
    // name the system takes, at most as deep as a save lists), not begin
    // with a built-in name, and not stand for a file where another needs a
    // folder or the other way round.
    class EntryNames {
    public:
        std::wstring Take(const std::wstring& name);

    private:
        std::set<std::string> files_;
        std::set<std::string> folders_;
    };
    // Reads a time line or text entry as Read does, keeping nothing: "" when
    // Read takes it, else why not.
    static std::wstring CheckText(const std::wstring& name, API::IStreamContainer& container);

private:
    class Stage;
    bool IsSafeVisualFolder() const;
    // "scene.xml", or "sceneN.xml" when that name is taken.
    std::wstring FreeTextName() const;
    void WriteFile(const std::wstring& name, API::IStreamContainer& container);
    // Puts the staged folder in the visual folder's place; false when it
    // could not (the visual folder stays as it was).
    bool TakeStagedFolder(Stage& stage);
    // Undoes TakeStagedFolder; false when it could not.
    bool PutBackStagedFolder(Stage& stage);

    std::wstring visualFolder_;  // with a trailing separator
    std::wstring userDataFolder_;
    int movieIndex_ = 0;
    MovieKeys movieKeys_;
    std::map<std::wstring, std::wstring> movieTexts_;
    EntryNames entryNames_;  // of the package being read
};

}  // namespace IO
}  // namespace Sonvia
