#pragma once

#include "api/IService.h"
#include "api/IStatusManager.h"
#include "events/SnEvent.h"
#include "helpers/DummyProgressCallback.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Sonvia::Services {

// The one channel through which services, panels and plug-ins talk to the
// user without a window: a stack of status-line texts, message and error
// boxes, yes/no questions, text prompts, a stack of progress sinks and the
// scene's status picture. Nothing is shown here: the status panel subscribes
// to the two events, which are always fired for delivery on the GUI thread, and
// answers questions and prompts by filling the event's arguments. Callable
// from any thread; a worker that asks waits until the answer is there. With
// no subscriber a question answers 0 and a prompt the empty text.
class StatusManager : public API::IService, public API::IStatusManager {
public:
    // Writes the info record's first picture as a PNG file (the GUI supplies
    // it: core has no bitmaps); true when the file was written.
    using ImageWriter = std::function<bool(API::IInfo* info, const std::wstring& path)>;

    StatusManager();
    ~StatusManager() override;

    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Status Manager"; }

    // Wide-text forms, for the program's own callers. What is shown has its
    // control characters written as the log writes them (LogLineText): a
    // status text is one line, a box keeps only its line feeds.
    int PushStatus(const std::wstring& text);
    void ShowMessage(const std::wstring& text);
    void ShowError(const std::wstring& text);
    int AskQuestion(const std::wstring& text);
    // A question whose Yes deletes or loses something: No is its default.
    int AskToDelete(const std::wstring& text);
    // A question whose Yes runs what a page asked for: No is its default.
    int AskToRun(const std::wstring& text);
    std::wstring AskText(const std::wstring& prompt);

    // IStatusManager: UTF-8 forms (a null text counts as empty).
    int AskQuestion(const char* text) override;
    void ShowMessage(const char* text) override;
    void ShowError(const char* text) override;
    const char* AskText(const char* prompt) override;
    int PushStatus(const char* text) override;
    // Marks the entry cleared; from the top, cleared entries go. Announces the
    // first text left when the index was the top, else the empty text. An
    // index outside the stack is ignored.
    void ClearStatus(int index) override;
    void BeginProgress(API::IProgressCallback* sink) override;
    void EndProgress(API::IProgressCallback* sink) override;
    // Writes the picture to "<temp folder>/flashStatus" and, in mode 2, shows
    // it in the scene (the core's active visualizer).
    void ShowStatusImage(API::IInfo* info, int mode) override;
    void ClearStatusImage(int mode) override;

    void SetImageWriter(ImageWriter writer);
    // The progress sink on top, null when none.
    API::IProgressCallback* GetCurrentProgress();
    API::IProgressCallback* GetDummyProgress() { return &mDummy; }
    std::vector<std::wstring> GetStatusTexts();

    SONVIA_RESERVED_SLOTS

    // StatusEventArgs, marshalled.
    SnEvent StatusChanged;
    // StatusModeEventArgs, marshalled.
    SnEvent StatusModeChanged;

private:
    struct Entry {
        std::wstring text;
        int cleared;
    };

    int Ask(const std::wstring& text, int kind, std::wstring* reply, bool noByDefault = false);

    std::vector<API::IProgressCallback*> mProgress;
    std::vector<Entry> mStatus;
    std::mutex mLock;
    Helpers::DummyProgressCallback mDummy;
    std::string mReply;
    ImageWriter mImageWriter;
};

}  // namespace Sonvia::Services
