#pragma once

#include "OptionsPanel.h"
#include "logic/AacDecoderInstaller.h"

#include <cstddef>

#include <memory>

class wxButton;
class wxCheckBox;
class wxListBox;
class wxSizer;
class wxStaticText;

namespace Sonvia::UI::Panels {

class FolderChoiceDialog;
class ViewWorker;

// The options dialog's "Import" page: the iTunes import (which needs the AAC
// decoder add-on, installed from here) and the folder import with its list
// of music folders, both kept by the import manager, and a button that
// starts an import at once. The choices reach the import manager on OK; it
// stores them in the options section "import".
class ImportOptions : public OptionsPanel {
public:
    enum {
        ID_FOLDERS = 1,
        ID_ADD = 2,
        ID_REMOVE = 3,
        ID_IMPORT_NOW = 4,
        ID_FOLDER_IMPORT = 5,
        ID_INSTALL_DECODER = 6,
    };

    explicit ImportOptions(wxWindow* parent);
    ~ImportOptions() override;

    void CreateControls() override;
    // Forgets that an import was started from the page.
    void OnPageShown() override;
    // Applies; on the page shown, with an importer on and no import running
    // or started here, offers to import now.
    void OnOK(bool isCurrentPage) override;
    void Apply() override;
    void LoadOptions() override;
    wxString GetTitle() const override;
    wxBitmap GetIcon() const override;
    wxBitmap GetSmallIcon() const override;

    // Downloads, checks and installs the decoder add-on on a thread of the
    // page's own (the page and its dialog stay usable, and their end ends the
    // download), then shows the page with the iTunes import available.
    void InstallAacDecoder();
    bool IsInstallingDecoder() const;
    // Far beyond the decoder add-on: a longer answer is something else.
    static constexpr size_t MaxDecoderBytes = 32u << 20;
    // The folder the add-on goes into (the program's folder unless set).
    wxString GetApplicationFolder() const;
    void SetApplicationFolder(const wxString& folder);
    // Shows whether the add-on is installed.
    void ShowDecoderState();

    bool WasImportStarted() const { return mImportStarted; }
    wxListBox* GetFolderList() const { return mFolderList; }
    wxCheckBox* GetItunesCheck() const { return mItunesCheck; }
    wxCheckBox* GetFolderCheck() const { return mFolderCheck; }
    wxButton* GetInstallButton() const { return mInstallButton; }
    wxButton* GetAddButton() const { return mAddButton; }
    wxButton* GetRemoveButton() const { return mRemoveButton; }
    wxStaticText* GetSelectedFolderText() const { return mSelectedFolderText; }
    wxStaticText* GetItunesInfoText() const { return mItunesInfoText; }
    wxStaticText* GetDecoderNoteText() const { return mDecoderNoteText; }
    FolderChoiceDialog* GetFolderChooser() const { return mFolderChooser.get(); }

private:
    void OnFolderSelected(wxCommandEvent& event);
    void OnInstallDecoder(wxCommandEvent& event);
    void OnAddFolder(wxCommandEvent& event);
    void OnRemoveFolder(wxCommandEvent& event);
    void OnImportNow(wxCommandEvent& event);
    void ShowSelectedFolder();
    void ShowInstallResult(AacDecoderInstaller::Result result);
    void ClearInstallStatus();
    void StartImport();

    bool mImportStarted = false;
    wxString mApplicationFolder;
    wxListBox* mFolderList = nullptr;
    wxCheckBox* mItunesCheck = nullptr;
    wxCheckBox* mFolderCheck = nullptr;
    wxButton* mInstallButton = nullptr;
    wxButton* mAddButton = nullptr;
    wxButton* mRemoveButton = nullptr;
    std::unique_ptr<FolderChoiceDialog> mFolderChooser;
    wxStaticText* mSelectedFolderText = nullptr;
    wxStaticText* mItunesInfoText = nullptr;
    wxStaticText* mDecoderNoteText = nullptr;
    wxSizer* mItunesSection = nullptr;
    std::unique_ptr<ViewWorker> mInstaller;
    // The status line of the install under way, -1 without one.
    int mInstallStatus = -1;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
