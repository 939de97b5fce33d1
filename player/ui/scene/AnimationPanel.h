#pragma once

#include "BasePanel.h"

#include "api/IEventHandler.h"

#include <functional>
#include <string>
#include <vector>

class wxCommandEvent;

namespace Sonvia::API {
class IMovieVisualizer;
}

namespace Sonvia::IO {
class ThumbnailStreamHandler;
class VisualStreamHandler;
}  // namespace Sonvia::IO

namespace Sonvia::UI {

namespace Controls {
class FlashVisualizer;
}

// The main-window panel that shows the 3-D scene of the current Echoverse.
// It makes the program's one scene visualizer, fills itself with it and
// publishes it in the core (the active visualizer and interface id 17);
// everybody else reaches the scene through the core. At start-up it loads
// the built-in scene template and the default Echoverse; then it keeps the
// scene in step with the engine (positions, rotation, sources, play state)
// and the Echoverse manager (loads, saves, creation, preview pictures), and
// asks to save a modified scene before another Echoverse loads or the
// program exits. It draws nothing itself: every effect is a visualizer call.
//
// The handlers may be fired on other threads: what touches the scene runs on
// the GUI thread (GuiThreadWork); the save prompt is only ever shown there.
class AnimationPanel : public BasePanel {
public:
    // Makes the scene's visualizer window on the panel; the program's is a
    // FlashVisualizer on MovieLink::ProgramPort over FlashHostFactory's host.
    using VisualizerMaker = std::function<Controls::FlashVisualizer*(wxWindow* parent)>;

    static constexpr const wchar_t* TemplateMissingMessage = L"Echoverse Template not found";
    static constexpr const wchar_t* SaveQuestion = L"The current Echoverse has been modified, do you want to save it?";
    static constexpr int SaveDialogId = 10000;
    static constexpr const wchar_t* SaveDialogTitle = L"Save Echoverse";

    explicit AnimationPanel(wxWindow* parent);
    ~AnimationPanel() override;

    // Publishes the visualizer, loads the template (throws Exception
    // TemplateMissingMessage when it is missing, before anything is
    // subscribed) and the default Echoverse, adds the sounds of the song,
    // subscribes, enables the grips and starts the visualizer.
    void Initialize() override;
    // Unsubscribes, closes the visualizer and takes it out of the core.
    void Close() override;

    // Starts the scene on the movie; false without a visualizer or a movie.
    bool ShowMovie(const std::wstring& movie);
    // Loads the default Echoverse (installing the built-in one when its file
    // is gone) and starts the scene on its movie for the play time.
    void LoadDefaultSkin();
    // The save-on-change prompt; true means: stop what was about to happen.
    bool AskSaveChanges(wxWindow* parent);

    const std::wstring& GetCurrentMovie() const { return m_currentMovie; }

    // For tests; null gives back the program's visualizer.
    static void SetVisualizerMaker(VisualizerMaker maker);

    void OnTimeChange();
    void OnTranslationUpdate(API::IEventArgs* args);
    void OnRotationUpdate(API::IEventArgs* args);
    void OnStateChange();
    void OnSourceChanged(API::IEventArgs* args);
    void OnSourceRemoved(API::IEventArgs* args);
    void OnSkinLoaded();
    void OnSkinSaved();
    void OnEndCreate();
    void OnSkinCleared();
    void OnPreview(API::IEventArgs* args);

private:
    using Method = void (AnimationPanel::*)(API::IEventArgs*);

    // One subscription: Invoke calls one panel method (on the GUI thread
    // unless it may run anywhere) and answers 0.
    class Handler : public API::IEventHandler {
    public:
        explicit Handler(Method method, bool anyThread = false) : mMethod(method), mAnyThread(anyThread) {}
        void SetOwner(AnimationPanel* owner) { mOwner = owner; }
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        Method mMethod;
        bool mAnyThread;
        AnimationPanel* mOwner = nullptr;
    };

    void TimeChanged(API::IEventArgs*) { OnTimeChange(); }
    void StateChanged(API::IEventArgs*) { OnStateChange(); }
    void Loaded(API::IEventArgs*) { OnSkinLoaded(); }
    void Saved(API::IEventArgs*) { OnSkinSaved(); }
    void CreationEnded(API::IEventArgs*) { OnEndCreate(); }
    void Cleared(API::IEventArgs*) { OnSkinCleared(); }
    void CreationStarted(API::IEventArgs*) {}
    void PreLoad(API::IEventArgs*);
    void ChangesCheck(API::IEventArgs* args);
    void PlayerExit(API::IEventArgs* args);
    void OnDoubleClick(wxCommandEvent& event);

    void Subscribe();
    void Unsubscribe();
    std::vector<Handler*> AllHandlers();
    int PlayEnable() const;
    // The scene the Echoverse shows from the play time on, as the page takes it.
    std::wstring MovieForTime(int time);

    std::wstring m_currentMovie;
    IO::VisualStreamHandler* m_visualHandler = nullptr;
    IO::ThumbnailStreamHandler* m_thumbnailHandler = nullptr;
    Controls::FlashVisualizer* m_visualizer = nullptr;

    Handler Engine_TimeChangeHandler{&AnimationPanel::TimeChanged};
    Handler Engine_TranslationUpdateHandler{&AnimationPanel::OnTranslationUpdate};
    Handler Engine_RotationUpdateHandler{&AnimationPanel::OnRotationUpdate};
    Handler Engine_SourceAddedHandler{&AnimationPanel::OnSourceChanged};
    Handler Engine_SourceUpdatedHandler{&AnimationPanel::OnSourceChanged};
    Handler Engine_SourceRemovedHandler{&AnimationPanel::OnSourceRemoved};
    Handler Engine_StateChangeHandler{&AnimationPanel::StateChanged};
    Handler SkinManager_CheckForChangesHandler{&AnimationPanel::ChangesCheck, true};
    Handler SkinManager_PreLoadHandler{&AnimationPanel::PreLoad};
    Handler SkinManager_LoadedHandler{&AnimationPanel::Loaded};
    Handler SkinManager_BeginCreateHandler{&AnimationPanel::CreationStarted};
    Handler SyncManager_OnPreviewHandler{&AnimationPanel::OnPreview};
    Handler SkinManager_EndCreateHandler{&AnimationPanel::CreationEnded};
    Handler SkinManager_ClearedHandler{&AnimationPanel::Cleared};
    Handler SkinManager_SavedHandler{&AnimationPanel::Saved};
    Handler Core_PlayerExitHandler{&AnimationPanel::PlayerExit, true};

    bool mSubscribed = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
