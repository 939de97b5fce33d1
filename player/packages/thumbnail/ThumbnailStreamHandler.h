#pragma once

#include "IStreamHandler.h"

#include <functional>

class wxImage;
class wxWindow;

namespace Sonvia {
namespace IO {

// The entry "thumbnail.jpg": a 128 x 128 JPEG (quality 100) of the scene
// window as it is drawn now. The one package handler that needs a display.
class ThumbnailStreamHandler : public API::IStreamHandler {
public:
    ThumbnailStreamHandler();
    ~ThumbnailStreamHandler() override;

    bool IsSingleEntry() override { return true; }
    void BeginRead() override {}
    void EndRead() override {}
    // A new wxImage (the caller owns it); not valid when the entry is no JPEG.
    void* Read(const std::wstring& name, API::IStreamContainer& container) override;
    // Writes nothing when no valid image can be drawn (no window, nothing shown).
    void Write(API::IStreamContainer& container) override;
    std::wstring GetName() override { return L"thumbnail.jpg"; }
    void DeleteReadResult(void* result) override;
    // A load keeps no thumbnail: its stage reads nothing, and nothing is made current.
    std::unique_ptr<API::IStreamStage> NewStage() override;
    SONVIA_RESERVED_SLOTS

    // The window whose client area becomes the thumbnail (not owned).
    void SetSourceWindow(wxWindow* window) { window_ = window; }
    // What hides (false) and shows again (true) the scene movie's on-screen
    // options around the copy; by default the core's active visualizer.
    void SetShowOptions(std::function<void(bool)> showOptions) { showOptions_ = std::move(showOptions); }

private:
    wxImage Render();
    void ShowOptions(bool show);

    wxWindow* window_ = nullptr;
    std::function<void(bool)> showOptions_;
};

}  // namespace IO
}  // namespace Sonvia
