#pragma once

#include "api/IBase.h"

#include <string>
#include <vector>

namespace Sonvia::API {

// A media list (songs, playlists, local Echoverses) as its context menu sees
// it: which commands apply to the list, which are enabled for the current
// selection, and running one on that selection.
class IMediaHost : public IBase {
public:
    SONVIA_INTERFACE(IID_IMediaHost, IBase)
    // The file paths of the selected items, appended to out.
    virtual void GetSelection(std::vector<std::wstring>& out) = 0;
    virtual void Execute(int command) = 0;
    // Whether the command belongs in this list's menu at all.
    virtual bool Supports(int command) = 0;
    // Whether the command is enabled for the current selection.
    virtual bool GetState(int command) = 0;
};

}  // namespace Sonvia::API
