#pragma once

#include "IStreamHandler.h"
#include "MovieKeys.h"

#include <map>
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
    // becomes a file under the visual folder, unless its name is absolute,
    // climbs out or names a built-in file. Throws Exception for an entry
    // whose data is damaged (no half file stays).
    void* Read(const std::wstring& name, API::IStreamContainer& container) override;
    // The custom files, also those in subfolders ("a/b.png"), then
    // "movies.xml", then each text.
    void Write(API::IStreamContainer& container) override;
    // A load read away from the GUI thread: the stage reads as Read does,
    // into a folder of its own beside the visual folder, which takes the
    // visual folder's place (with the built-in files) once the load is made
    // current; the folder with the files the stage replaced, or with the ones
    // of a load dropped, goes with the stage, off the GUI thread.
    std::unique_ptr<API::IStreamStage> NewStage() override;
    void ApplyStage(API::IStreamStage& stage) override;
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

private:
    class Stage;
    bool IsSafeVisualFolder() const;
    // "scene.xml", or "sceneN.xml" when that name is taken.
    std::wstring FreeTextName() const;
    void WriteFile(const std::wstring& name, API::IStreamContainer& container);
    // Puts the staged folder in the visual folder's place; false when it
    // could not (the visual folder stays as it was).
    bool TakeStagedFolder(Stage& stage);

    std::wstring visualFolder_;  // with a trailing separator
    std::wstring userDataFolder_;
    int movieIndex_ = 0;
    MovieKeys movieKeys_;
    std::map<std::wstring, std::wstring> movieTexts_;
};

}  // namespace IO
}  // namespace Sonvia
