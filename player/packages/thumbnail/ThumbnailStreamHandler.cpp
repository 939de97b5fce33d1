/*
 * Draws a window's client area into a 128 x 128 image, stores that as a JPEG package entry, and
 * decodes such an entry back into a heap image. Write draws through Render, which uses ShowOptions
 * to hide the on-screen options, repaints, copies the pixels and shows the options again. Read
 * gives up ownership of its image, and DeleteReadResult is the matching delete.
 */
#include "ThumbnailStreamHandler.h"

#include "api/IMovieVisualizer.h"
#include "core/CoreImp.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/window.h>
#include <wx/wfstream.h>

#include <memory>

namespace Sonvia {
namespace IO {

namespace {

constexpr int ThumbnailSize = 128;

class NoStage : public API::IStreamStage {
public:
    void Read(const std::wstring&, API::IStreamContainer&) override {}
};

// Looks the handler up first, so repeated calls from Read and Write register it once; wxImage owns
// it afterwards.
void EnsureJpegHandler()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
}

}  // namespace

ThumbnailStreamHandler::ThumbnailStreamHandler() = default;

ThumbnailStreamHandler::~ThumbnailStreamHandler() = default;

std::unique_ptr<API::IStreamStage> ThumbnailStreamHandler::NewStage()
{
    return std::make_unique<NoStage>();
}

// A callback that has been set replaces the visualizer entirely; with neither, the call does
// nothing.
void ThumbnailStreamHandler::ShowOptions(bool show)
{
    if (showOptions_)
        showOptions_(show);
    else if (API::IMovieVisualizer* visualizer = CoreImp::Get().GetActiveVisualizer())
        visualizer->SetShowOptions(show ? 1 : 0);
}

wxImage ThumbnailStreamHandler::Render()
{
    if (window_ == nullptr || !window_->IsShownOnScreen())
        return wxImage();
    const wxSize size = window_->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxImage();
    // Comes after the early returns, so each hide is matched by the show at the end.
    ShowOptions(false);
    // Refresh only marks the area dirty; Update paints it now, before the copy.
    window_->Refresh(true);
    window_->Update();
    CoreImp::Get().ProcessPendingEvents();
    wxBitmap bitmap(size.x, size.y);
    {
        // The inner scope ends the memory DC, which releases the bitmap before it is converted.
        wxMemoryDC memory(bitmap);
        wxClientDC client(window_);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    wxImage image = bitmap.ConvertToImage();
    if (image.IsOk()) {
        // The aspect ratio is not kept: 320 x 240 shrinks by 2.5 across and 1.875 down.
        image.Rescale(ThumbnailSize, ThumbnailSize, wxIMAGE_QUALITY_HIGH);
        image.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    }
    ShowOptions(true);
    return image;
}

void ThumbnailStreamHandler::Write(API::IStreamContainer& container)
{
    EnsureJpegHandler();
    // Drawn before PutNextEntry, so a failed draw leaves no empty entry behind.
    wxImage image = Render();
    if (!image.IsOk())
        return;
    wxOutputStream* out = container.PutNextEntry(GetName());
    wxBufferedOutputStream buffered(*out);
    image.SaveFile(buffered, wxBITMAP_TYPE_JPEG);
    buffered.Sync();
}

void* ThumbnailStreamHandler::Read(const std::wstring&, API::IStreamContainer& container)
{
    EnsureJpegHandler();
    auto image = std::make_unique<wxImage>();
    wxBufferedInputStream buffered(*container.GetInputStream());
    // A damaged picture gives an invalid image, not a message box.
    wxLogNull quiet;
    image->LoadFile(buffered, wxBITMAP_TYPE_JPEG);
    return image.release();
}

void ThumbnailStreamHandler::DeleteReadResult(void* result)
{
    delete static_cast<wxImage*>(result);
}

}  // namespace IO
}  // namespace Sonvia
