#pragma once

#include "BasePanel.h"

#include "api/IEventHandler.h"

class wxCommandEvent;

namespace Sonvia::UI {

namespace Controls {
class CustomToolBar;
class PictureControlEx;
}  // namespace Controls

// The bar next to the scene through which an Echoverse is made or changed.
// Outside creation mode it shows one centred button that starts creation;
// while the Echoverse manager creates, the edit bar instead: "Moves" and
// "Visual" switch the scene's menus, "Save" opens the Save Echoverse dialog,
// "Cancel" leaves creation and, after asking, throws the changes away. The
// tools the loaded Echoverse locks are greyed out. It acts on the scene only
// through the core's active visualizer; what arrives on another thread
// changes the bars on the GUI thread.
class SkinSourcePanel : public BasePanel {
public:
    enum { ID_EDIT_BAR = 0, ID_ADD = 1, ID_MOVES = 2, ID_VISUAL = 3, ID_SAVE = 5, ID_CANCEL = 6 };
    static constexpr const wchar_t* LoseChangesQuestion = L"Are you sure you want to lose your changes?";
    static constexpr int SaveDialogId = 10000;
    static constexpr const wchar_t* SaveDialogTitle = L"Save Echoverse";
    // The task whose view goes when the visuals are locked, and the one shown instead.
    static constexpr int UrlTask = 5;
    static constexpr int HomeTask = 0;

    explicit SkinSourcePanel(wxWindow* parent);
    ~SkinSourcePanel() override;

    void Initialize() override;
    void Close() override;

    Controls::CustomToolBar* GetStartBar() const { return ToolBar; }
    Controls::CustomToolBar* GetEditBar() const { return m_editBar; }
    Controls::PictureControlEx* GetAddButton() const { return m_addButton; }

protected:
    // The start bar, or the edit bar while the manager creates. GUI thread.
    virtual void OnCreationChanged();
    // The loaded Echoverse's locks on the edit bar (and the scene). GUI thread.
    virtual void OnSkinLoaded(API::IEventArgs* args);

private:
    class Handler : public API::IEventHandler {
    public:
        Handler(SkinSourcePanel* owner, void (SkinSourcePanel::*method)(API::IEventArgs*))
            : mOwner(owner), mMethod(method)
        {
        }
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        SkinSourcePanel* mOwner;
        void (SkinSourcePanel::*mMethod)(API::IEventArgs*);
    };

    void CreationChanged(API::IEventArgs*) { OnCreationChanged(); }
    void TaskChanged(API::IEventArgs*) {}
    void ConfigureBar(Controls::CustomToolBar* bar);

    void OnAdd(wxCommandEvent& event);
    void OnMoves(wxCommandEvent& event);
    void OnVisual(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    Controls::PictureControlEx* m_addButton = nullptr;
    Controls::CustomToolBar* m_editBar = nullptr;
    Handler SkinManager_LoadedHandler{this, &SkinSourcePanel::OnSkinLoaded};
    Handler TaskManager_ChangedHandler{this, &SkinSourcePanel::TaskChanged};
    Handler SkinManager_CreationChangedHandler{this, &SkinSourcePanel::CreationChanged};

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
