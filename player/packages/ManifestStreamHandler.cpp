/*
 * Turns the manifest entry of a package into a SkinManifest and back. Read adds the engine's room
 * values to what ReadManifest parsed, which is why ReadManifest alone can run on any thread.
 */
#include "ManifestStreamHandler.h"

#include "EntryText.h"
#include "SkinManager.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "serialization/SerializationHelper.h"

#include <wx/stream.h>

#include <cstdint>
#include <memory>

namespace Sonvia {
namespace IO {

ManifestStreamHandler::ManifestStreamHandler(ManifestSource currentManifest)
    : currentManifest_(std::move(currentManifest))
{
}

ManifestStreamHandler::~ManifestStreamHandler() = default;

void* ManifestStreamHandler::Read(const std::wstring&, API::IStreamContainer& container)
{
    // Held by the smart pointer until the last step, so an exception frees it; after release the
    // caller gives it back through DeleteReadResult.
    std::unique_ptr<SkinManifest> manifest = ReadManifest(container);
    manifest->FillRoomFromEngine();
    return manifest.release();
}

std::unique_ptr<SkinManifest> ManifestStreamHandler::ReadManifest(API::IStreamContainer& container)
{
    // Its stated size is what the container lets it inflate to.
    const wxFileOffset length = container.GetInputStream()->GetLength();
    // A negative length means the stream does not know its size, and is refused as well. It is
    // tested before the cast, which would make it a huge number.
    if (length < 0 || static_cast<std::uint64_t>(length) > MaxTextBytes)
        throw Exception(L"its manifest is larger than " + std::to_wstring(MaxTextBytes >> 20) + L" MB");
    std::wstring text;
    if (!ReadJoinedLines(container, text, MaxTextBytes))
        throw Exception(L"its manifest cannot be read whole");
    auto manifest = std::make_unique<SkinManifest>();
    // An empty result means success; otherwise it is the phrase that completes "its manifest ".
    const std::wstring wrong = manifest->ReadText(text, false);
    if (!wrong.empty())
        throw Exception(L"its manifest " + wrong);
    return manifest;
}

void ManifestStreamHandler::Write(API::IStreamContainer& container)
{
    SkinManifest* manifest = nullptr;
    if (currentManifest_) {
        manifest = currentManifest_();
    } else if (Services::SkinManager* skins = CoreImp::Get().GetSkinManager()) {
        manifest = skins->GetCurrentManifest();
    }
    // Also set to null when there is no manifest, so that GetLastWritten does not show the one of
    // an earlier call. WriteManifest called directly leaves it alone.
    lastWritten_ = manifest;
    if (manifest != nullptr)
        WriteManifest(container, *manifest);
}

void ManifestStreamHandler::WriteManifest(API::IStreamContainer& container, SkinManifest& manifest)
{
    wxTextOutputStream* out = container.PutNextTextEntry(GetName());
    std::wstring text;
    SerializationHelper().SaveToString(text, manifest);
    WriteEntryText(*out, text);
}

}  // namespace IO
}  // namespace Sonvia
