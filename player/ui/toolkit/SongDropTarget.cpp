/*
 * Sorts what is dropped on a song list by kind. The constructor puts three data objects into one
 * composite, OnData has it filled, and DeliverData compares the received part with the kept
 * pointers to pick the owner's method. The owner is first asked at the drop, not while the pointer
 * moves.
 */
#include "SongDropTarget.h"

#include "PlaylistEntryDataObject.h"
#include "SkinDataObject.h"
#include "wxDataObjectCompositeEx.h"

namespace Sonvia::UI {

SongDropTarget::SongDropTarget(Owner* owner)
    : mOwner(owner),
      mComposite(new wxDataObjectCompositeEx()),
      mEntries(new PlaylistEntryDataObject()),
      mSkin(new SkinDataObject()),
      mFiles(new wxFileDataObject())
{
    mComposite->Add(mEntries, true);
    mComposite->Add(mSkin);
    mComposite->Add(mFiles);
    // The drop target now owns the composite, so the destructor needs no code for it.
    SetDataObject(mComposite);
}

wxDragResult SongDropTarget::OnEnter(wxCoord, wxCoord, wxDragResult suggested)
{
    return suggested;
}

wxDragResult SongDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult suggested)
{
    return suggested;
}

void SongDropTarget::OnLeave() {}

wxDragResult SongDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    // Must come before DeliverData, which reads whatever the composite holds.
    if (!GetData())
        return wxDragNone;
    return DeliverData(x, y, suggested);
}

wxDragResult SongDropTarget::DeliverData(wxCoord x, wxCoord y, wxDragResult suggested)
{
    wxDataObjectSimple* received = mComposite->GetReceivedObject();
    if (received == mEntries)
        return mOwner->OnDropEntries(x, y, mEntries->GetRecords(), suggested);
    if (received == mSkin) {
        std::int32_t id = 0;
        // A block too short for an id refuses the drop without asking the owner.
        if (!mSkin->GetSkinId(id))
            return wxDragNone;
        return mOwner->OnDropSkin(x, y, id, suggested);
    }
    // Only the files of this drop: names an earlier drop left in the file
    // object are not handed on again.
    if (received != mFiles)
        return suggested;
    return mOwner->OnDropFiles(x, y, mFiles->GetFilenames(), suggested);
}

}  // namespace Sonvia::UI
