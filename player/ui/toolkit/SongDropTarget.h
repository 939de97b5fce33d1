#pragma once

#include "logic/PlaylistEntryRecords.h"

#include <wx/arrstr.h>
#include <wx/dnd.h>

#include <cstdint>
#include <vector>

class wxFileDataObject;

namespace Sonvia::UI {

class PlaylistEntryDataObject;
class SkinDataObject;
class wxDataObjectCompositeEx;

// The drop target of a song list. It accepts dragged playlist entries,
// Echoverses and files, sorts what arrived by kind and hands it to its owner,
// whose answer is the drop's result. While the pointer moves it always
// answers the suggested result.
class SongDropTarget : public wxDropTarget {
public:
    // What the song list does with a drop (it answers wxDragNone to refuse).
    class Owner {
    public:
        virtual ~Owner() {}
        virtual wxDragResult OnDropEntries(int x, int y, const std::vector<PlaylistEntryRecord>& entries,
                                           wxDragResult suggested) = 0;
        virtual wxDragResult OnDropSkin(int x, int y, std::int32_t echoverseId, wxDragResult suggested) = 0;
        virtual wxDragResult OnDropFiles(int x, int y, const wxArrayString& files, wxDragResult suggested) = 0;
    };

    explicit SongDropTarget(Owner* owner);

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    // Takes the dropped data, then delivers it; wxDragNone when the data
    // cannot be had.
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;
    // Hands the data the composite holds now to the owner.
    wxDragResult DeliverData(wxCoord x, wxCoord y, wxDragResult suggested);

    wxDataObjectCompositeEx* GetComposite() const { return mComposite; }

private:
    Owner* mOwner;
    wxDataObjectCompositeEx* mComposite;
    PlaylistEntryDataObject* mEntries;
    SkinDataObject* mSkin;
    wxFileDataObject* mFiles;
};

}  // namespace Sonvia::UI
