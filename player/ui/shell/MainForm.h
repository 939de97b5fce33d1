#pragma once

#include "CloseWhileOpen.h"
#include "EventMarshaller.h"
#include "FrameParts.h"

#include "api/IEventHandler.h"
#include "events/IEventMarshaller.h"

#include <wx/frame.h>

#include <memory>
#include <thread>

namespace Sonvia::UI {

// The program's one main window. It owns the nine frame panels and lays them
// out (the scene column on the left, the task bar and the main panel on the
// right, the menu and tool panels above, the status bar below), registers
// the built-in tasks, stream handlers and importers, runs handler calls from
// other threads on the GUI thread (it is the core's event marshaller), opens
// paths handed to the program, follows mini mode, and takes everything down
// when it is closed.
//
// Life: constructed (panels made and initialised, marshaller registered, not
// shown) -> shown by the start-up -> first idle pass (default tasks shown;
// then the messages that waited, the paths handed over, the library check)
// -> running -> closed: OnClose asks the core whether the program may exit
// (a player-exit handler can veto a close by the user, not one from
// outside), then tears down and ends the main loop.
//
// The idle work that may show a box (waiting messages, commands, paths to
// open, the start-up question) runs one piece at a time, and only while
// nothing of the program is open (OpenDialogs), the start-up is over and no
// close is pending (BoxTurns): never from inside another box's loop.
class MainForm : public wxFrame, public IEventMarshaller {
public:
    MainForm();
    ~MainForm() override;

    // The main window while it exists, else null.
    static MainForm* GetInstance();

    // Opens a path or "sns://" link handed to the program through the command
    // service; an "sns://" link to a ".sns" package also shows the home task
    // at the package's page.
    virtual void OpenPath(const wxString& path);
    // Who asked for a close: the user at the window, whom the close's own
    // questions (save the scene?) may ask and who may answer Cancel, or
    // something outside it (SIGTERM, SIGINT), which nothing waits on or refuses.
    enum class CloseFrom { User, Outside };
    // Closes the window the normal way once nothing of the program is open:
    // what is open ends now (a box answers Cancel), no new box goes up, and
    // the close follows at idle time, after the code that opened it has
    // returned. A request while the close is under way only ends its boxes;
    // one from outside also makes that close go on whatever they answered.
    void RequestClose(CloseFrom from);
    // The client size of the mini mode: 350 wide, as tall as the menu, tool,
    // room model and status panels plus 350.
    wxSize GetMiniModeSize() const;
    // The frame size that fits a display area: a dimension larger than the
    // area becomes the area's plus 3, the other keeps its size.
    static wxSize FitToDisplay(const wxSize& frame, const wxSize& area);

    // The thread handler calls are carried to (set by the start-up).
    void SetGuiThreadId(std::thread::id id);
    void Marshal(API::IEventHandler* handler, API::IEventArgs* args) override;
    EventMarshaller& GetMarshaller() { return mMarshaller; }

    const FramePanels& GetPanels() const { return mPanels; }
    FrameParts& GetParts() { return mParts; }
    // The first idle pass is over: the default tasks are shown, and the paths
    // held until then were opened and the library checked.
    bool IsIdleStarted() const { return IdleStarted; }

private:
    class Task_ModeChangedHandler : public API::IEventHandler {
    public:
        explicit Task_ModeChangedHandler(MainForm* form) : mForm(form) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        MainForm* mForm;
    };

    // Clears what points at this window (the core's marshaller, the open
    // requests, the instance pointer).
    void Detach();
    void CreatePanels();
    void RegisterComponents();
    void InitializePanels();
    void ClosePanels();
    void SetUpOnScreen();
    void CloseNow();
    // The oldest path handed to the program.
    void OpenNext();
    void PromptImportIfLibraryEmpty();
    void RefreshScenePanel();
    void OnTaskModeChanged(API::IEventArgs* args);

    void OnIdle(wxIdleEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnMaximize(wxMaximizeEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMarshalledCommand(wxCommandEvent& event);

    EventMarshaller mMarshaller;
    FrameParts mParts;
    FramePanels mPanels;
    wxSizer* mSceneColumn = nullptr;
    wxSize SavedClientSize;
    bool IdleStarted = false;
    bool mSetUp = false;
    bool mCrashHandlersKept = false;
    bool mAskedAboutLibrary = false;
    int mIdleWorking = 0;  // wxRecursionGuardFlag
    bool mTornDown = false;
    bool mClosePending = false;
    bool mClosing = false;
    // A close from outside was asked for: it may not be refused.
    bool mCloseFromOutside = false;
    Task_ModeChangedHandler mModeHandler;
    // The close box and Ctrl+Q while a box or dialog is up.
    std::unique_ptr<CloseWhileOpen> mCloseWhileOpen;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
