#pragma once

#include "BaseDialog.h"

#include "api/IEventHandler.h"

#include <string>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxTextCtrl;

namespace Sonvia::IO {
class SkinManifest;
}

namespace Sonvia::UI {

namespace Controls {
class FlashVisualizer;
}

// The modal "Save Echoverse" dialog: a name and a description for the
// Echoverse being edited in the scene, whether it becomes a Streaming
// Echoverse carrying the stream playing now (optionally locked to it),
// whether the playing entry is paired with it and whether it is uploaded.
// Save writes these into the current Echoverse's manifest and has the
// Echoverse manager write the package under a new UUID.
//
// The engine's advance to the next song is held while the dialog lives.
// Save ends the modal run with wxID_YES, Cancel (also Escape and the close
// box) with wxID_CANCEL; a failed save ends it with wxID_CANCEL and lets the
// Echoverse manager's error go on to the main loop. The Save button shows
// once the scene has described itself (the visualizer's FlashAsyncEvent).
class SkinDialog : public BaseDialog {
public:
    enum {
        ID_NAME = 10001,
        ID_DESCRIPTION = 10002,
        ID_SAVE = 10003,
        ID_CANCEL = 10005,
        ID_STREAMING = 10008,
        ID_SONG_MATCH = 10009,
        ID_UPLOAD = 10009,
    };
    static constexpr const wchar_t* Caption = L"Save Echoverse";

    SkinDialog(wxWindow* parent, int id, const wxString& title);
    ~SkinDialog() override;

    // Every file under the visual folder but the scene's own files at its
    // top, as component names: the first 36 characters of each base name.
    static void CollectComponents(IO::SkinManifest& manifest);
    static void CollectComponents(IO::SkinManifest& manifest, const std::wstring& visualFolder);

    wxTextCtrl* GetNameField() const { return mName; }
    wxTextCtrl* GetDescriptionField() const { return mDescription; }
    wxCheckBox* GetStreamingBox() const { return mStreaming; }
    wxCheckBox* GetLockBox() const { return mLock; }
    wxCheckBox* GetSongMatchBox() const { return mSongMatch; }
    wxCheckBox* GetUploadBox() const { return mUpload; }
    wxButton* GetSaveButton() const { return mSave; }
    bool IsLockRowShown() const;

private:
    class OnFlashAsyncEventHandler : public API::IEventHandler {
    public:
        explicit OnFlashAsyncEventHandler(SkinDialog* owner) : mOwner(owner) {}
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        SkinDialog* mOwner;
    };

    void Initialize();
    void CreateControls();
    void LoadFromCurrentSkin();
    void ApplyTextFields(IO::SkinManifest& manifest, const std::wstring& user);
    void UpdateSaveButton();
    // Lets the engine advance again; once.
    void ReleaseAdvance();
    void EndWith(int result);

    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnNameChanged(wxCommandEvent& event);
    void OnStreamingClicked(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnFlashAsyncEvent();

    OnFlashAsyncEventHandler mHandler{this};
    Controls::FlashVisualizer* mSubscribedTo = nullptr;
    wxBoxSizer* mMainSizer = nullptr;
    wxTextCtrl* mName = nullptr;
    wxTextCtrl* mDescription = nullptr;
    wxCheckBox* mStreaming = nullptr;
    wxCheckBox* mLock = nullptr;
    wxCheckBox* mSongMatch = nullptr;
    wxCheckBox* mUpload = nullptr;
    wxBoxSizer* mLockRow = nullptr;
    wxBoxSizer* mButtonRow = nullptr;
    wxButton* mSave = nullptr;
    wxButton* mCancel = nullptr;
    bool mAdvanceHeld = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI
