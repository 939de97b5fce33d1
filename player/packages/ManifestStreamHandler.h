#pragma once

#include "IStreamHandler.h"
#include "SkinManifest.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace Sonvia {
namespace IO {

// The entry "manifest.xml": the Echoverse's manifest as one line of XML.
class ManifestStreamHandler : public API::IStreamHandler {
public:
    // Where Write finds the manifest to write; without one, the current
    // manifest of the core's Echoverse manager.
    using ManifestSource = std::function<SkinManifest*()>;

    explicit ManifestStreamHandler(ManifestSource currentManifest = nullptr);
    ~ManifestStreamHandler() override;

    bool IsSingleEntry() override { return true; }
    void BeginRead() override {}
    void EndRead() override {}
    // The largest manifest entry read: a manifest is a few kilobytes.
    static constexpr std::size_t MaxTextBytes = 8u << 20;

    // A new SkinManifest (the caller owns it): ReadManifest, the room the
    // manifest does not give taken from the engine.
    void* Read(const std::wstring& name, API::IStreamContainer& container) override;
    // The manifest of the container's current entry, on any thread: the
    // engine is not asked (SkinManifest::FillRoomFromEngine). Throws
    // Exception, saying what is wrong, for an entry that cannot be read whole
    // or is no manifest.
    static std::unique_ptr<SkinManifest> ReadManifest(API::IStreamContainer& container);
    // Writes the current manifest; nothing when there is none.
    void Write(API::IStreamContainer& container) override;
    std::wstring GetName() override { return L"manifest.xml"; }
    void DeleteReadResult(void* result) override { delete static_cast<SkinManifest*>(result); }
    SONVIA_RESERVED_SLOTS

    // Writes the given manifest instead of the current one.
    void WriteManifest(API::IStreamContainer& container, SkinManifest& manifest);
    void SetManifestSource(ManifestSource currentManifest) { currentManifest_ = std::move(currentManifest); }
    // The manifest the last Write wrote (not owned), or null.
    SkinManifest* GetLastWritten() const { return lastWritten_; }

private:
    ManifestSource currentManifest_;
    SkinManifest* lastWritten_ = nullptr;
};

}  // namespace IO
}  // namespace Sonvia
