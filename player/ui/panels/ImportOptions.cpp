/*
 * Builds the options page for imports and runs the decoder download behind its install button.
 * LoadOptions copies the import manager's state into the controls, adding or removing a folder
 * changes only the list box, and Apply writes everything back; OnOK and StartImport both go
 * through Apply. CreateControls has to come before whatever reads a control, because the control
 * pointers are null until then. A decoder install runs on the ViewWorker, passes its outcome
 * through a shared result and ends in ShowInstallResult, which updates the page.
 */
#include "ImportOptions.h"

#include "FolderChoiceDialog.h"
#include "ErrorDialog.h"
#include "InfoDialog.h"
#include "UIResources.h"
#include "logic/AacDecoderInstaller.h"

#include "ImportManager.h"
#include "ViewWorker.h"
#include "WebClient.h"
#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "settings/PropertyMap.h"
#include "engine/Engine.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia::UI::Panels {
namespace {

// These keys select an importer's paths and enabled flag in the import manager, so LoadOptions and
// Apply must use the same ones.
const wchar_t* const ItunesImporter = L"itunes";
const wchar_t* const FolderImporter = L"files";
const char* const NoFolderSelected = "No Folder Selected";

Services::ImportManager* Imports()
{
    return CoreImp::Get().GetImportManager();
}

// Reads one value of the "appSettings" section; without a configuration manager the answer is an
// empty string, which NoChecksumMessage takes as a checksum that is not configured.
std::wstring AppSetting(const wchar_t* key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

// As the installer program says it: nothing downloaded can be checked.
wxString NoChecksumMessage(const std::wstring& digest)
{
    // Asked only after the installer answered NoChecksum, so a digest that is not empty is taken
    // to be malformed; its form is not tested again here.
    if (digest.empty())
        return "No checksum is configured for the decoder (\"AacDecoderSha256\"), so nothing was downloaded.";
    return "The decoder's checksum (\"AacDecoderSha256\") must be 64 hexadecimal digits, so nothing was downloaded.";
}

// Only composes the path and does not test that the file exists. A music folder "/home/me/Music"
// with separator "/" gives "/home/me/Music/iTunes/iTunes Music Library.xml".
std::wstring ItunesLibraryFile()
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    const std::wstring music = paths != nullptr ? paths->GetMusicFolder() : std::wstring();
    const std::wstring separator = paths != nullptr ? paths->GetSeparator() : std::wstring(L"/");
    return music + separator + L"iTunes/iTunes Music Library.xml";
}

}  // namespace

// The two check boxes have no entry here: their values are read when OnOK and Apply run, so
// ticking one has no effect before that.
wxBEGIN_EVENT_TABLE(ImportOptions, OptionsPanel)
    EVT_LISTBOX(ImportOptions::ID_FOLDERS, ImportOptions::OnFolderSelected)
    EVT_BUTTON(ImportOptions::ID_INSTALL_DECODER, ImportOptions::OnInstallDecoder)
    EVT_BUTTON(ImportOptions::ID_ADD, ImportOptions::OnAddFolder)
    EVT_BUTTON(ImportOptions::ID_REMOVE, ImportOptions::OnRemoveFolder)
    EVT_BUTTON(ImportOptions::ID_IMPORT_NOW, ImportOptions::OnImportNow)
wxEND_EVENT_TABLE()

ImportOptions::ImportOptions(wxWindow* parent)
    : OptionsPanel(parent),
      mFolderChooser(std::make_unique<FolderChoiceDialog>(this, "Choose a music folder", "/")),
      mInstaller(std::make_unique<ViewWorker>(L"AAC decoder download"))
{
    SetForegroundColour(*wxBLACK);
    // Without a path manager the folder stays empty until SetApplicationFolder names one.
    if (Services::PathManager* paths = CoreImp::Get().GetPathManager())
        mApplicationFolder = paths->GetExecutableFolder();
}

ImportOptions::~ImportOptions()
{
    // The worker's tasks capture this, so it is stopped first, while the members they use still
    // exist. An install cut short may not reach ShowInstallResult, so its status line is taken
    // down here.
    mInstaller->Stop();
    ClearInstallStatus();
}

void ImportOptions::CreateControls()
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* itunesBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Import music from iTunes");
    // Kept so that ShowDecoderState can lay this section out again after it swaps the texts and
    // the button.
    mItunesSection = itunesBox;
    // In wxWidgets the controls placed in a static box sizer should be children of its box, so
    // they get this frame as parent and not the page.
    wxStaticBox* itunesFrame = itunesBox->GetStaticBox();
    main->Add(itunesBox, 0, wxEXPAND | wxALL, 5);
    auto* itunesRows = new wxBoxSizer(wxVERTICAL);
    itunesBox->Add(itunesRows, 0, wxALL, 5);
    auto* checkRow = new wxBoxSizer(wxHORIZONTAL);
    itunesRows->Add(checkRow, 0, 0, 0);
    mItunesCheck = new wxCheckBox(itunesFrame, wxID_ANY, "Enable iTunes import");
    checkRow->Add(mItunesCheck, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The button and the note below belong to the state without a decoder, the information text to
    // the state with one. All three are created, and ShowDecoderState chooses which are visible.
    mInstallButton = new wxButton(itunesFrame, ID_INSTALL_DECODER, "Install AAC Decoder");
    checkRow->Add(mInstallButton, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
    mItunesInfoText = new wxStaticText(itunesFrame, wxID_STATIC,
                                       "Songs and playlists will be imported from iTunes. Songs purchased from the\n"
                                       "iTunes Store and videos are not imported.");
    itunesRows->Add(mItunesInfoText, 0, wxEXPAND | wxALL, 5);
    itunesRows->Add(3, 3);
    mDecoderNoteText = new wxStaticText(itunesFrame, wxID_STATIC,
                                        "Note:  iTunes importing requires an installation of the AAC decoder.");
    itunesRows->Add(mDecoderNoteText, 0, wxEXPAND | wxALL, 5);

    main->Add(5, 5, 0, wxALL, 5);

    auto* folderBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Import music from folders on my computer");
    wxStaticBox* folderFrame = folderBox->GetStaticBox();
    main->Add(folderBox, 0, wxEXPAND | wxALL, 5);
    auto* folderRows = new wxBoxSizer(wxVERTICAL);
    folderBox->Add(folderRows, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    mFolderCheck = new wxCheckBox(folderFrame, ID_FOLDER_IMPORT, "Enable folder import");
    folderRows->Add(mFolderCheck, 0, wxALL, 5);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    folderRows->Add(columns, 0, wxEXPAND | wxALL, 5);
    auto* left = new wxBoxSizer(wxVERTICAL);
    columns->Add(left, 1, wxALIGN_CENTER_VERTICAL);
    left->Add(new wxStaticText(folderFrame, wxID_STATIC, "Folders:"));
    mFolderList = new wxListBox(folderFrame, ID_FOLDERS, wxDefaultPosition, wxSize(-1, 70), 0, nullptr, wxLB_SINGLE);
    left->Add(mFolderList, 0, wxEXPAND | wxRIGHT, 5);
    mSelectedFolderText = new wxStaticText(folderFrame, wxID_STATIC, NoFolderSelected);
    mSelectedFolderText->SetFont(UIResources::Get().OptionsFont);
    left->Add(mSelectedFolderText, 0, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    columns->Add(right, 0, wxALIGN_CENTER_VERTICAL);
    mAddButton = new wxButton(folderFrame, ID_ADD, "Add...");
    right->Add(mAddButton, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 5);
    mRemoveButton = new wxButton(folderFrame, ID_REMOVE, "Remove");
    right->Add(mRemoveButton, 0, wxALIGN_CENTER_HORIZONTAL);

    main->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* bottom = new wxBoxSizer(wxVERTICAL);
    main->Add(bottom, 0, wxEXPAND);
    auto* advice = new wxStaticText(this, wxID_STATIC,
                                    "Check your settings above, and click below to import your music.  Note: "
                                    "Importing music may take a few minutes to complete.");
    // The advice is wrapped to the parent's client width less 5, so a parent 500 wide wraps it at
    // 495. Without a parent, or with one no wider than 5, the width is 440.
    const int wrap = GetParent() != nullptr ? GetParent()->GetClientSize().x - 5 : -1;
    advice->Wrap(wrap > 0 ? wrap : 440);
    bottom->Add(advice, 0, wxLEFT, 25);
    auto* importNow = new wxButton(this, ID_IMPORT_NOW, "Import My Music!");
    importNow->SetMinSize(wxSize(125, -1));
    bottom->Add(importNow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);

    // LoadOptions dereferences the check boxes, the folder list, both texts and the install
    // button, so it can run only after they have all been created.
    LoadOptions();
    SetSizer(main);
}

wxString ImportOptions::GetTitle() const
{
    return "Import";
}

wxBitmap ImportOptions::GetIcon() const
{
    return UIResources::Get().GetBitmap(L"addlibrary.png");
}

wxBitmap ImportOptions::GetSmallIcon() const
{
    return GetIcon();
}

// Once the flag is cleared, OnOK may offer an import again.
void ImportOptions::OnPageShown()
{
    mImportStarted = false;
}

void ImportOptions::OnOK(bool isCurrentPage)
{
    // Comes before the tests below, so the choices are kept even when OK is pressed on another
    // page or no import is offered.
    Apply();
    Services::ImportManager* imports = Imports();
    // mImportStarted also covers an import that was started here and has already finished, which
    // IsRunning alone would no longer report.
    if (imports == nullptr || imports->IsRunning() || mImportStarted || !isCurrentPage)
        return;
    // With both importers off there is nothing to offer. An enabled folder import with an empty
    // list still leads to the question.
    if (!mItunesCheck->GetValue() && !mFolderCheck->GetValue())
        return;
    InfoDialog question(this, "Do you want to import your music now?", "Import Music", wxYES_NO | wxICON_INFORMATION);
    if (question.ShowModal() == wxID_YES)
        StartImport();
}

void ImportOptions::Apply()
{
    Services::ImportManager* imports = Imports();
    if (imports == nullptr)
        return;
    // The paths are cleared and then added again, so the manager ends up with what the page shows
    // and a folder removed from the list goes away there too. It also lets OnOK and StartImport
    // apply one after the other with the same outcome.
    imports->ClearImportPaths(ItunesImporter);
    if (mItunesCheck->GetValue())
        imports->AddImportPath(ItunesImporter, ItunesLibraryFile());
    imports->SetImporterEnabled(ItunesImporter, mItunesCheck->GetValue());

    // Unlike the iTunes path, the folders are stored whether or not their importer is enabled, so
    // turning the folder import off does not lose the list.
    imports->ClearImportPaths(FolderImporter);
    for (unsigned int i = 0; i < mFolderList->GetCount(); ++i)
        imports->AddImportPath(FolderImporter, mFolderList->GetString(i).ToStdWstring());
    imports->SetImporterEnabled(FolderImporter, mFolderCheck->GetValue());
}

void ImportOptions::LoadOptions()
{
    if (Services::ImportManager* imports = Imports()) {
        mItunesCheck->SetValue(imports->IsImporterEnabled(ItunesImporter));
        mFolderCheck->SetValue(imports->IsImporterEnabled(FolderImporter));
        // Emptied first, so that loading again replaces the entries instead of repeating them.
        mFolderList->Clear();
        std::vector<std::wstring> paths;
        imports->GetImportPaths(FolderImporter, paths);
        for (const std::wstring& path : paths)
            mFolderList->Append(wxString(path));
    }
    // Needed without an import manager too, since this state depends only on the application
    // folder.
    ShowDecoderState();
}

wxString ImportOptions::GetApplicationFolder() const
{
    return mApplicationFolder;
}

void ImportOptions::SetApplicationFolder(const wxString& folder)
{
    mApplicationFolder = folder;
    ShowDecoderState();
}

void ImportOptions::ShowDecoderState()
{
    // Made just to ask IsInstalled, so it gets the application folder but no temporary folder,
    // address, checksum or download function.
    const AacDecoderInstaller installer({mApplicationFolder.ToStdWstring(), {}, {}, {}}, nullptr);
    const bool installed = installer.IsInstalled();
    mItunesInfoText->Show(installed);
    mInstallButton->Show(!installed);
    mDecoderNoteText->Show(!installed);
    // Disabling the box leaves its value alone: an iTunes import that was enabled stays ticked,
    // and Apply still passes that value on.
    mItunesCheck->Enable(installed);
    // Showing and hiding controls does not move their neighbours, so the section and then the page
    // are laid out again.
    if (mItunesSection != nullptr)
        mItunesSection->Layout();
    Layout();
}

void ImportOptions::InstallAacDecoder()
{
    // One install at a time: a call made while the worker is busy is ignored.
    if (mInstaller->IsBusy())
        return;
    CoreImp& core = CoreImp::Get();
    Services::PathManager* paths = core.GetPathManager();
    Services::StatusManager* status = core.GetStatusManager();
    AacDecoderInstaller::Places places;
    places.applicationFolder = mApplicationFolder.ToStdWstring();
    places.temporaryFolder = paths != nullptr ? paths->GetTempFolder() : std::wstring();
    places.downloadFolderUrl = AppSetting(L"DecoderDownloadUrl");
    places.expectedSha256 = AppSetting(L"AacDecoderSha256");
    // The download function holds its own share of the flag, so the raw pointer given to the web
    // client stays valid for as long as that function exists.
    std::shared_ptr<const std::atomic<bool>> stop = mInstaller->GetStopFlag();
    auto installer = std::make_shared<AacDecoderInstaller>(
        places, [stop](const std::wstring& url, const std::wstring& path) {
            Net::WebClient client(true);
            client.SetAbortFlag(stop.get());
            // The limit is 32u << 20, that is 33,554,432 bytes.
            return client.DownloadFile(url, path, MaxDecoderBytes);
        });

    // Tested before the worker starts, so that nothing is downloaded for a folder that cannot be
    // written.
    if (!installer->CanWriteApplicationFolder()) {
        if (status != nullptr)
            status->ShowMessage(L"You do not have sufficient permissions to install the AAC Decoder.");
        return;
    }
    // The server may be slow or silent: the dialog stays usable meanwhile,
    // and closing it ends the download.
    mInstallButton->Disable();
    // Without a status manager the number is -1, which ClearInstallStatus skips.
    mInstallStatus = status != nullptr ? status->PushStatus(L"Downloading AAC Decoder...") : -1;
    // Starts as DownloadFailed and keeps that value until Install has returned another.
    auto result = std::make_shared<AacDecoderInstaller::Result>(AacDecoderInstaller::Result::DownloadFailed);
    // The work captures only the shared installer and result and touches no member of the page.
    // Just the final step uses this, and since it changes controls it belongs on the GUI thread.
    mInstaller->Start([this, installer, result] {
        ViewWorker::Task task;
        task.work = [installer, result] { *result = installer->Install(); };
        task.done = [this, result] { ShowInstallResult(*result); };
        return task;
    });
}

// Setting the number back to -1 makes a second call do nothing, as when the destructor follows a
// finished install.
void ImportOptions::ClearInstallStatus()
{
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    if (status != nullptr && mInstallStatus >= 0)
        status->ClearStatus(mInstallStatus);
    mInstallStatus = -1;
}

void ImportOptions::ShowInstallResult(AacDecoderInstaller::Result result)
{
    CoreImp& core = CoreImp::Get();
    Services::StatusManager* status = core.GetStatusManager();
    mInstallButton->Enable();
    switch (result) {
    case AacDecoderInstaller::Result::Installed:
        ShowDecoderState();
        // Comes after a successful install, because the engine has to load its input module anew
        // with the decoder in place.
        if (Services::Engine* engine = core.GetEngine())
            engine->ReloadInputModule();
        break;
    case AacDecoderInstaller::Result::NoPermission:
        if (status != nullptr)
            status->ShowMessage(L"You do not have sufficient permissions to install the AAC Decoder.");
        break;
    // The setting is read again here because the result carries only the kind of failure, not the
    // digest.
    case AacDecoderInstaller::Result::NoChecksum:
        ErrorDialog(this, NoChecksumMessage(AppSetting(L"AacDecoderSha256")), "Checksum Error", wxOK | wxICON_ERROR)
            .ShowModal();
        break;
    case AacDecoderInstaller::Result::DownloadFailed:
        ErrorDialog(this, "Failed to download the AAC decoder", "Download Error", wxOK | wxICON_ERROR).ShowModal();
        break;
    case AacDecoderInstaller::Result::CopyFailed:
        ErrorDialog(this, "Failed to copy the file to the application folder.", "Copy Error", wxOK | wxICON_ERROR)
            .ShowModal();
        break;
    }
    // The error boxes above are modal, so after such a failure the downloading line stays up until
    // the user has closed the box.
    ClearInstallStatus();
}

bool ImportOptions::IsInstallingDecoder() const
{
    return mInstaller->IsBusy();
}

void ImportOptions::OnInstallDecoder(wxCommandEvent&)
{
    InstallAacDecoder();
}

void ImportOptions::OnAddFolder(wxCommandEvent&)
{
    if (mFolderChooser->ShowModal() != wxID_OK)
        return;
    const wxString path = mFolderChooser->GetPath();
    if (path.empty())
        return;
    // The comparison is exact and case-sensitive: "/Music" and "/music" count as two folders.
    if (mFolderList->FindString(path, true) != wxNOT_FOUND) {
        InfoDialog(this, "Folder is already being monitored.", "Duplicate Folder", wxOK | wxICON_INFORMATION)
            .ShowModal();
        return;
    }
    // Only the list changes here; the import manager learns of the folder at the next Apply.
    mFolderList->Append(path);
}

void ImportOptions::OnRemoveFolder(wxCommandEvent& event)
{
    const int selected = mFolderList->GetSelection();
    if (selected != wxNOT_FOUND) {
        mFolderList->Delete(static_cast<unsigned int>(selected));
        const int count = static_cast<int>(mFolderList->GetCount());
        // The selection moves to the entry before the removed one: after removing index 2 it is 1,
        // and after removing index 0 it is the new index 0. An emptied list gets no selection.
        if (count > 0)
            mFolderList->SetSelection(selected > 0 ? selected - 1 : 0);
    }
    // SetSelection and Delete send no selection event in wxWidgets, so the label and the Remove
    // button are brought up to date by a direct call.
    OnFolderSelected(event);
}

void ImportOptions::OnFolderSelected(wxCommandEvent&)
{
    ShowSelectedFolder();
}

void ImportOptions::ShowSelectedFolder()
{
    const int selected = mFolderList->GetSelection();
    if (selected == wxNOT_FOUND) {
        mRemoveButton->Disable();
        mSelectedFolderText->SetLabel(NoFolderSelected);
    } else {
        mRemoveButton->Enable();
        mSelectedFolderText->SetLabel(mFolderList->GetString(static_cast<unsigned int>(selected)));
    }
    // Wrap puts line breaks into the label, so it follows SetLabel, which has just set the
    // unbroken path. A list that has no width yet is skipped.
    const int width = mFolderList->GetSize().x;
    if (width > 0)
        mSelectedFolderText->Wrap(width);
    Layout();
}

void ImportOptions::OnImportNow(wxCommandEvent&)
{
    StartImport();
}

void ImportOptions::StartImport()
{
    mImportStarted = true;
    // Applied before the start, so that the import works with the choices now on the page even if
    // OK was never pressed.
    Apply();
    if (Services::ImportManager* imports = Imports())
        imports->StartImport(false);
}

}  // namespace Sonvia::UI::Panels
