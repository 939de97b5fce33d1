/*
 * Receives dragged playlist entries or files for an owner. The constructor joins a data object for
 * each kind in one composite, OnData has it filled, and DeliverData compares the part that arrived
 * with the kept pointers to choose the owner's method. While the pointer moves, the owner's answer
 * is passed back unchanged.
 */
#include "PlaylistDropTarget.h"

#include "PlaylistEntryDataObject.h"
#include "wxDataObjectCompositeEx.h"

namespace Sonvia::UI {

PlaylistDropTarget::PlaylistDropTarget(Owner* owner)
    : mOwner(owner),
      mComposite(new wxDataObjectCompositeEx()),
      mEntries(new PlaylistEntryDataObject()),
      mFiles(new wxFileDataObject())
{
    mComposite->Add(mEntries, true);
    mComposite->Add(mFiles);
    // From here the drop target owns the composite and deletes it; the raw member pointers are
    // only for access.
    SetDataObject(mComposite);
}

wxDragResult PlaylistDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested)
{
    return mOwner->OnDragOver(x, y, suggested);
}

wxDragResult PlaylistDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested)
{
    return mOwner->OnDragOver(x, y, suggested);
}

void PlaylistDropTarget::OnLeave()
{
    mOwner->OnDragLeave();
}

wxDragResult PlaylistDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    if (!GetData())
        return wxDragNone;
    return DeliverData(x, y, suggested);
}

wxDragResult PlaylistDropTarget::DeliverData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    // Any other part, null included, returns the suggested result without asking the owner.
    wxDataObjectSimple* received = mComposite->GetReceivedObject();
    if (received == mEntries)
        return mOwner->OnDropEntries(x, y, mEntries->GetRecords(), suggested);
    // Only the files of this drop: names an earlier drop left in the file
    // object are not handed on again.
    if (received != mFiles)
        return suggested;
    return mOwner->OnDropFiles(x, y, mFiles->GetFilenames(), suggested);
}

}  // namespace Sonvia::UI
