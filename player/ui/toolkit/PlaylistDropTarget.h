#pragma once

#include "logic/PlaylistEntryRecords.h"

#include <wx/arrstr.h>
#include <wx/dnd.h>

#include <vector>

class wxFileDataObject;

namespace Sonvia::UI {

class PlaylistEntryDataObject;
class wxDataObjectCompositeEx;

// The drop target of the playlist list: dragged playlist entries and files.
// Its owner decides while the pointer moves (highlighting the playlist under
// it, or answering wxDragNone where a playlist takes no drops) and what a
// drop does.
class PlaylistDropTarget : public wxDropTarget {
public:
    class Owner {
    public:
        virtual ~Owner() {}
        virtual wxDragResult OnDragOver(int x, int y, wxDragResult suggested) = 0;
        virtual void OnDragLeave() = 0;
        virtual wxDragResult OnDropEntries(int x, int y, const std::vector<PlaylistEntryRecord>& entries,
                                           wxDragResult suggested) = 0;
        virtual wxDragResult OnDropFiles(int x, int y, const wxArrayString& files, wxDragResult suggested) = 0;
    };

    explicit PlaylistDropTarget(Owner* owner);

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult DeliverData(wxCoord x, wxCoord y, wxDragResult suggested);

    wxDataObjectCompositeEx* GetComposite() const { return mComposite; }

private:
    Owner* mOwner;
    wxDataObjectCompositeEx* mComposite;
    PlaylistEntryDataObject* mEntries;
    wxFileDataObject* mFiles;
};

}  // namespace Sonvia::UI
