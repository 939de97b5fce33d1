#include "ManifestStreamHandler.h"

#include "EntryText.h"
#include "SkinManager.h"
#include "core/CoreImp.h"
#include "serialization/SerializationHelper.h"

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
    auto manifest = std::make_unique<SkinManifest>();
    std::wstring text;
    ReadJoinedLines(container, text);
    SerializationHelper().LoadFromString(text, *manifest);
    return manifest.release();
}

void ManifestStreamHandler::Write(API::IStreamContainer& container)
{
    SkinManifest* manifest = nullptr;
    if (currentManifest_) {
        manifest = currentManifest_();
    } else if (Services::SkinManager* skins = CoreImp::Get().GetSkinManager()) {
        manifest = skins->GetCurrentManifest();
    }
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
