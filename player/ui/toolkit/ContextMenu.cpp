/*
 * Builds a menu from the commands the media host supports and hands the id of a chosen item back
 * to the host as the command to run. UpdateItems goes by item id as well, so items appended by an
 * owner are enabled by the host's state too. Without a host the menu gets no built-in items, and
 * updating or running does nothing.
 */
#include "ContextMenu.h"

#include "MenuItem.h"

#include "SyncManager.h"
#include "api/IMediaHost.h"
#include "core/CoreImp.h"

namespace Sonvia::UI {
namespace {

struct BuiltInItem {
    // Used only to ask for support: the upload is asked for with 2, but its item carries 3, the id
    // that its state and execution go by.
    int askedWith;
    const char* label;
    int id;
};

constexpr BuiltInItem kItems[] = {
    {13, "Play", 13},
    {11, "Play Echoverse", 11},
    {12, "Play Song", 12},
    {1, "Delete", 1},
    {2, "Upload to My Shared Folder", 3},
};

constexpr int UploadId = 3;

}  // namespace

ContextMenu::ContextMenu(API::IMediaHost* host) : mHost(host)
{
    if (mHost != nullptr) {
        for (const BuiltInItem& item : kItems) {
            if (mHost->Supports(item.askedWith))
                Append(new MenuItem(this, item.id, wxString::FromUTF8(item.label)));
        }
    }
    Bind(wxEVT_MENU, &ContextMenu::OnCommand, this);
}

void ContextMenu::UpdateItems()
{
    if (mHost == nullptr)
        return;
    const wxMenuItemList& items = GetMenuItems();
    for (auto node = items.GetFirst(); node != nullptr; node = node->GetNext()) {
        wxMenuItem* item = node->GetData();
        if (!item->IsSeparator())
            item->Enable(mHost->GetState(item->GetId()));
    }
}

void ContextMenu::OnCommand(wxCommandEvent& event)
{
    RunCommand(event.GetId());
}

void ContextMenu::RunCommand(int id)
{
    if (mHost == nullptr)
        return;
    if (id == UploadId)
        OnUpload();
    else
        mHost->Execute(id);
}

void ContextMenu::OnUpload()
{
    std::vector<std::wstring> paths;
    mHost->GetSelection(paths);
    // The packages are queued before the host runs the command; without a sync manager the host
    // still runs it.
    if (auto* sync = CoreImp::Get().GetSyncManager()) {
        for (const std::wstring& path : paths)
            sync->QueueSkinUpload(path, false);
    }
    mHost->Execute(UploadId);
}

}  // namespace Sonvia::UI
