/*
 * Shows the plug-in manager's entries as list rows and turns button presses into calls on that
 * manager. A row's number is also the entry's index, so the handlers that act on a plug-in look it
 * up afresh through EntryAt and stop if it is gone. The constructor makes the list and buttons;
 * CreateControls must follow to lay them out, fill the list and subscribe to PluginsUpdated, which
 * later refills it through RefreshList. Button states are settled in UpdateButtons, which runs
 * after a refill, a selection, an action or a reachability answer. The destructor undoes the
 * subscription.
 */
#include "PluginOptions.h"

#include <wx/stattext.h>

#include "HyperTextCtrl.h"
#include "ImageListControl.h"
#include "ListViewControl.h"
#include "ReachabilityNotice.h"
#include "UIResources.h"

#include "PluginManager.h"
#include "SyncManager.h"
#include "api/IBrowserTask.h"
#include "api/IPlugin.h"
#include "core/CoreImp.h"
#include "core/IAppUpgrader.h"
#include "helpers/Utf8Text.h"
#include "helpers/Version.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"
#include "settings/PropertyMap.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>

namespace Sonvia::UI::Panels {
namespace {

// These three add up to the 190 the constructor subtracts for the description column, so a change
// here has to be carried over there.
constexpr int NameWidth = 80;
constexpr int StatusWidth = 60;
constexpr int VersionWidth = 50;

Services::PluginManager* Plugins()
{
    return CoreImp::Get().GetPluginManager();
}

// Null for a negative index such as -1 (no selection), for one past the end, and when there is no
// manager. A non-null result therefore also proves that Plugins() is not null, which the handlers
// rely on. The entry stays owned by the manager, so the pointer should not be kept across calls
// that may change the list.
Services::PluginEntry* EntryAt(int index)
{
    Services::PluginManager* plugins = Plugins();
    if (plugins == nullptr || index < 0 || index >= static_cast<int>(plugins->GetPlugins().size()))
        return nullptr;
    return plugins->GetPlugins()[static_cast<size_t>(index)].get();
}

// Plug-ins hand out plain C strings that may be null; those become empty text.
wxString Utf8(const char* text)
{
    return text != nullptr ? wxString::FromUTF8(text) : wxString();
}

}  // namespace

// Events are matched by control id, so a control created with a different id would never reach its
// handler.
wxBEGIN_EVENT_TABLE(PluginOptions, OptionsPanel)
    EVT_BUTTON(PluginOptions::ID_ENABLE, PluginOptions::OnEnableDisable)
    EVT_BUTTON(PluginOptions::ID_SETTINGS, PluginOptions::OnSettings)
    EVT_BUTTON(PluginOptions::ID_UNINSTALL, PluginOptions::OnUninstall)
    EVT_BUTTON(PluginOptions::ID_UPGRADE, PluginOptions::OnUpgrade)
    EVT_LIST_ITEM_SELECTED(PluginOptions::ID_LIST, PluginOptions::OnItemSelected)
    EVT_LIST_COL_BEGIN_DRAG(PluginOptions::ID_LIST, PluginOptions::OnColumnBeginDrag)
    EVT_SIZE(PluginOptions::OnSize)
    EVT_LEFT_DOWN(PluginOptions::OnLeftDown)
    EVT_BUTTON(PluginOptions::ID_MORE_PLUGINS, PluginOptions::OnGetMorePlugins)
wxEND_EVENT_TABLE()

int PluginOptions::OnPluginsUpdatedHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    // The owner is null until CreateControls sets it and again after the destructor has run its
    // body, so an event outside that span is ignored.
    if (mOwner != nullptr)
        mOwner->RefreshList();
    return 0;
}

PluginOptions::PluginOptions(wxWindow* parent) : OptionsPanel(parent)
{
    mPluginList = new Controls::ListViewControl(this, ID_LIST, wxLC_REPORT | wxBORDER_SUNKEN);
    // The order has to match the Column enum, with the untitled icon column as 0. RefreshList adds
    // its texts in the same order.
    mPluginList->AddColumn(wxEmptyString);
    mPluginList->AddColumn("Name");
    mPluginList->AddColumn("Status");
    mPluginList->AddColumn("Description");
    mPluginList->AddColumn("Version");
    mPluginList->SetColumnWidth(NameColumn, NameWidth);
    mPluginList->SetColumnWidth(StatusColumn, StatusWidth);
    // The description gets what the other columns leave, but at least 50: a client width of 600
    // gives 410, while 200 would give 10 and so becomes 50. OnSize adjusts it later.
    mPluginList->SetColumnWidth(DescriptionColumn, std::max(GetClientSize().x - 190, 50));
    mPluginList->SetColumnWidth(VersionColumn, VersionWidth);
    mEnableButton = new wxButton(this, ID_ENABLE, "Enable");
    mSettingsButton = new wxButton(this, ID_SETTINGS, "Settings");
    mUninstallButton = new wxButton(this, ID_UNINSTALL, "Uninstall");
    mUpgradeButton = new wxButton(this, ID_UPGRADE, "Upgrade");
}

PluginOptions::~PluginOptions()
{
    // The notice's callback captures this page and touches its buttons, so it goes first.
    mReachability.reset();
    // Set only once the subscription was really made. The handler is a member, so the manager must
    // let go of its address before the page is gone.
    if (mSubscribed) {
        if (Services::PluginManager* plugins = Plugins())
            plugins->PluginsUpdated.Unsubscribe(&mUpdatedHandler);
    }
    mUpdatedHandler.mOwner = nullptr;
}

void PluginOptions::CreateControls()
{
    auto* images = new Controls::ImageListControl(24, 24, true);
    wxImage empty = UIResources::Get().GetImage(L"empty_2x16.png");
    if (empty.IsOk())
        images->Add(empty);
    mPluginList->AssignImageList(images, wxIMAGE_LIST_SMALL);

    mMorePlugins = new Controls::HyperTextCtrl(this, ID_MORE_PLUGINS, "Get More SONVIA Plugins!");
    mEnableButton->Disable();
    mSettingsButton->Disable();
    mUninstallButton->Disable();

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(5, 5);
    main->Add(new wxStaticText(this, wxID_STATIC, "Below is a list of installed plugins:"), 0,
              wxEXPAND | wxLEFT | wxTOP, 5);
    main->Add(mPluginList, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    main->Add(buttons, 0, wxEXPAND);
    buttons->Add(mEnableButton, 0, wxALL, 5);
    buttons->Add(mSettingsButton, 0, wxALL | wxEXPAND, 5);
    buttons->Add(mUninstallButton, 0, wxALL | wxEXPAND, 5);
    buttons->Add(mUpgradeButton, 0, wxALL | wxEXPAND, 5);
    // An empty sizer that takes up the spare width and keeps the buttons to the left.
    buttons->Add(new wxBoxSizer(wxHORIZONTAL), 1, wxEXPAND);
    auto* linkRow = new wxBoxSizer(wxHORIZONTAL);
    main->Add(linkRow, 0, wxEXPAND);
    linkRow->AddStretchSpacer(1);
    linkRow->Add(mMorePlugins, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    main->Add(10, 10);

    // Also brings the four buttons to their disabled state, through UpdateButtons(-1).
    RefreshList();
    SetSizer(main);

    // Set before subscribing, so that the first event already finds its owner.
    mUpdatedHandler.mOwner = this;
    if (Services::PluginManager* plugins = Plugins()) {
        plugins->PluginsUpdated.Subscribe(&mUpdatedHandler);
        mSubscribed = true;
    }
    // The upgrade button follows the service's answer, which may come in later.
    mReachability = std::make_unique<ReachabilityNotice>(this, [this] { UpdateButtons(GetSelectedIndex()); });
}

wxString PluginOptions::GetTitle() const
{
    return "Plugins";
}

wxBitmap PluginOptions::GetIcon() const
{
    return UIResources::Get().GetBitmap(L"plugin.png");
}

wxBitmap PluginOptions::GetSmallIcon() const
{
    return GetIcon();
}

void PluginOptions::RefreshList()
{
    mPluginList->DeleteAllItems();
    Services::PluginManager* plugins = Plugins();
    if (plugins != nullptr) {
        const Services::PluginManager::Entries& entries = plugins->GetPlugins();
        for (size_t i = 0; i < entries.size(); ++i) {
            // An entry may have no plug-in information. It still gets a row, with blank texts,
            // because leaving it out would shift later rows away from their index in the manager.
            API::IPlugin* info = entries[i]->GetInfo();
            wxArrayString texts;
            texts.Add(wxEmptyString);
            texts.Add(info != nullptr ? Utf8(info->GetName()) : wxString());
            texts.Add(wxString(plugins->GetStatusText(static_cast<int>(i))));
            texts.Add(info != nullptr ? Utf8(info->GetDescription()) : wxString());
            // This text serves as the version: it fills the version column here, and UpdateButtons
            // compares it with the available version.
            texts.Add(info != nullptr ? Utf8(info->GetFurtherText()) : wxString());
            wxBitmap icon;
            if (info != nullptr && info->GetImage1() != nullptr && info->GetImage1()->IsOk())
                icon = *info->GetImage1();
            Controls::ListItem item;
            item.SetId(static_cast<long>(i));
            mPluginList->AppendItem(item, texts, icon);
        }
    }
    // The refill has dropped the selection, so no button may stay enabled for a former row.
    UpdateButtons(-1);
}

int PluginOptions::GetSelectedIndex() const
{
    return static_cast<int>(mPluginList->GetFirstSelected());
}

void PluginOptions::UpdateButtons(int index)
{
    Services::PluginEntry* entry = EntryAt(index);
    // Status -1 is what OnUninstall sets. Such a plug-in stays in the list but offers no further
    // action, just as if nothing were selected.
    if (entry == nullptr || entry->GetStatus() == -1) {
        mEnableButton->Disable();
        mSettingsButton->Disable();
        mUninstallButton->Disable();
        mUpgradeButton->Disable();
        return;
    }
    API::IPlugin* info = entry->GetInfo();
    mEnableButton->Enable();
    // Status 3 means disabled, as set by OnEnableDisable; with any other status the button offers
    // to disable.
    mEnableButton->SetLabel(entry->GetStatus() == 3 ? "Enable" : "Disable");
    mSettingsButton->Enable(info != nullptr && info->GetFurtherNumber() != 0);
    bool newer = false;
    if (info != nullptr) {
        // A null version text is replaced before the conversion, which takes a string.
        const Version installed(Helpers::FromUtf8(info->GetFurtherText() != nullptr ? info->GetFurtherText() : ""));
        // With 1.2 installed and 1.3 available this is true; with equal versions there is nothing
        // to upgrade to.
        newer = entry->GetAvailableVersion().IsNewerThan(installed);
    }
    Services::SyncManager* sync = CoreImp::Get().GetSyncManager();
    // A newer version is not enough: the download needs the service, so the button also waits for
    // the sync manager to be online. The reachability notice calls this method again when that
    // answer arrives.
    mUpgradeButton->Enable(newer && sync != nullptr && sync->IsOnline());
    mUninstallButton->Enable();
}

void PluginOptions::ShowRestartMessage()
{
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowMessage(std::wstring(L"For changes to take effect, you need to restart ") + L"SONVIA");
}

// The two directions differ: enabling starts the plug-in at once, while disabling just records
// status 3 and tells the user to restart.
void PluginOptions::OnEnableDisable(wxCommandEvent&)
{
    const int index = GetSelectedIndex();
    Services::PluginEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return;
    Services::PluginManager* plugins = Plugins();
    if (entry->GetStatus() == 3) {
        plugins->InitializePlugin(index);
    } else {
        entry->SetStatus(3);
        ShowRestartMessage();
    }
    // Starting a plug-in may have refilled the list.
    if (EntryAt(index) == nullptr)
        return;
    // A refill during the start has switched the buttons off, so they are set again for this
    // index.
    UpdateButtons(index);
    if (index < mPluginList->GetItemCount()) {
        // SetItemTexts takes the texts of a whole row, so the present ones are read back first and
        // only the status is replaced.
        wxArrayString texts;
        for (int column = 0; column < mPluginList->GetColumnCount(); ++column)
            texts.Add(mPluginList->GetItemText(index, column));
        texts[StatusColumn] = wxString(plugins->GetStatusText(index));
        mPluginList->SetItemTexts(index, texts);
    }
}

void PluginOptions::OnSettings(wxCommandEvent&)
{
    const int index = GetSelectedIndex();
    if (EntryAt(index) != nullptr)
        Plugins()->ShowPluginSettings(index);
}

void PluginOptions::OnUninstall(wxCommandEvent&)
{
    const int index = GetSelectedIndex();
    Services::PluginEntry* entry = EntryAt(index);
    Services::StatusManager* status = CoreImp::Get().GetStatusManager();
    if (entry == nullptr || status == nullptr)
        return;
    // Only the answer 1 goes ahead; any other leaves the plug-in as it is.
    if (status->AskToDelete(L"Do you really want to uninstall this plugin?") != 1)
        return;
    // Nothing is removed here: the entry is only marked, and the user is told to restart.
    // UpdateButtons then disables the four buttons because of the mark.
    entry->SetStatus(-1);
    ShowRestartMessage();
    UpdateButtons(index);
}

void PluginOptions::OnUpgrade(wxCommandEvent&)
{
    const int index = GetSelectedIndex();
    Services::PluginEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return;
    if (IAppUpgrader* upgrader = CoreImp::Get().GetAppUpgrader()) {
        // A true answer ends the upgrade before anything is downloaded. Without an upgrader the
        // check is skipped.
        if (upgrader->CheckVersion(entry->GetRequiredVersion(), true, true))
            return;
    }
    // Held in a local, so the address does not depend on the entry while the download call runs.
    const std::wstring url = entry->GetDownloadUrl();
    Plugins()->DownloadPlugin(url);
    UpdateButtons(index);
}

void PluginOptions::OnItemSelected(wxListEvent& event)
{
    UpdateButtons(static_cast<int>(event.GetIndex()));
}

void PluginOptions::OnColumnBeginDrag(wxListEvent& event)
{
    // Columns cannot be dragged, since OnSize works out the description width from the others.
    event.Veto();
}

void PluginOptions::OnSize(wxSizeEvent& event)
{
    // Size events can arrive while the page is still being built. The list must exist and have its
    // five columns, as the widths of columns 0 to 4 are used below.
    if (mPluginList != nullptr && mPluginList->GetColumnCount() > VersionColumn) {
        const int others = mPluginList->GetColumnWidth(IconColumn) + mPluginList->GetColumnWidth(NameColumn) +
                           mPluginList->GetColumnWidth(StatusColumn) + mPluginList->GetColumnWidth(VersionColumn);
        // Besides the other columns: the list's borders in the page and its
        // own frame.
        const int width = event.GetSize().x - others - 15 - 2 * 5 - 4;
        // The fixed allowances come to 29. With a page 500 wide and other columns of 214 in total,
        // the description gets 257. If nothing is left over, the column keeps its width.
        if (width > 0)
            mPluginList->SetColumnWidth(DescriptionColumn, width);
    }
    // Passed on so that the base classes still handle the resize and lay out the sizer.
    event.Skip();
}

void PluginOptions::OnLeftDown(wxMouseEvent& event)
{
    if (mPluginList->HitTestRow(event.GetX(), event.GetY()) < 0)
        UpdateButtons(-1);
    else
        event.Skip();
}

void PluginOptions::OnGetMorePlugins(wxCommandEvent&)
{
    CoreImp& core = CoreImp::Get();
    std::wstring address;
    if (Services::ConfigurationManagerImpl* configuration = core.GetConfiguration())
        address = configuration->GetConfiguration().GetSection(L"appSettings")->Get(L"PluginsUrl");
    if (Services::TaskManager* tasks = core.GetTaskManager()) {
        tasks->SetTaskVisibleById(0, true, 0);
        // Task 0 is first made visible, then looked up; it is sent to the address only if it
        // really is a browser task.
        if (auto* home = dynamic_cast<API::IBrowserTask*>(tasks->FindTask(0)))
            home->Navigate(address);
    }
    // Comes last, as nothing of this page should be needed once its dialog has been told to close.
    if (GetParent() != nullptr)
        GetParent()->Close();
}

}  // namespace Sonvia::UI::Panels
