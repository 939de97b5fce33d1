#pragma once

#include <memory>
#include <vector>

class wxWindow;

namespace Sonvia::API {
class IBrowserTask;
class IStreamHandler;
class ITask;
}  // namespace Sonvia::API

namespace Sonvia {
class CoreImporters;
}

namespace Sonvia::IO {
class ThumbnailStreamHandler;
}

namespace Sonvia::UI {

class BasePanel;

// The nine panels of the main window.
struct FramePanels {
    BasePanel* menu = nullptr;
    BasePanel* main = nullptr;
    BasePanel* tool = nullptr;
    BasePanel* task = nullptr;
    BasePanel* animation = nullptr;
    BasePanel* roomModel = nullptr;
    BasePanel* skinSource = nullptr;
    BasePanel* advert = nullptr;
    BasePanel* status = nullptr;
};

// What the main window is made of and what it registers with the services:
// its nine panels, the four built-in tasks, the package stream handlers and
// the importers. The one place that names their classes: the frame itself
// deals only in base panels and tasks.
class FrameParts {
public:
    FrameParts();
    ~FrameParts();
    FrameParts(const FrameParts&) = delete;
    FrameParts& operator=(const FrameParts&) = delete;

    // The panels, children of the frame, made in the order menu, main, tool,
    // task, animation, room model, skin source, advert, status.
    FramePanels CreatePanels(wxWindow* frame);

    // Makes the four built-in tasks and adds them to the task manager in the
    // order home (0), library (1), URL (5), navigation (6).
    void RegisterTasks();
    // The package stream handlers, with the Echoverse manager: "manifest.xml",
    // "motion", "visual", "thumbnail.jpg" (drawn from the animation panel).
    void RegisterStreamHandlers();
    void UnregisterStreamHandlers();
    // The importers: "itunes", then "files".
    void RegisterImporters();
    void UnregisterImporters();
    // Deletes the tasks, stream handlers and importers, in that order.
    void DeleteComponents();

    API::IBrowserTask* GetHomeTask() const;
    const std::vector<API::ITask*>& GetTasks() const { return mTasks; }

    // The Echoverse manager records the packages of the skins folder.
    void ImportSkins();
    // Stops playback while the window closes.
    void StopEngine();
    // Decides how the web views draw their pages, once, before the first
    // of them is made and before the program's threads start.
    static void PrepareWebViews();
    // The threads the libraries started as they were loaded, before main:
    // none of them is the program's. First thing in main.
    static void NoteLoadedThreads();
    // Ends the web engine's processes of the web views: the last thing
    // before the window goes, or at the end of a run left without its close.
    static void EndWebProcesses();
    // The options dialog on its import page.
    void ShowImportOptions(wxWindow* parent);
    // The status panel's mini-mode button (shown while not maximized) and
    // resize grip (shown while neither maximized nor in mini mode).
    void UpdateStatusPanel(BasePanel* status, bool maximized, bool miniMode);

private:
    std::vector<API::ITask*> mTasks;
    std::unique_ptr<CoreImporters> mImporters;
    // Name and handler, in the order registered.
    std::vector<std::pair<const wchar_t*, std::unique_ptr<API::IStreamHandler>>> mStreamHandlers;
    IO::ThumbnailStreamHandler* mThumbnail = nullptr;
    wxWindow* mScene = nullptr;
    bool mHandlersRegistered = false;
};

}  // namespace Sonvia::UI
