#pragma once

#include "FileSystemPath.h"
#include "Library.h"
#include "LibrarySession.h"
#include "OnlineTestSupport.h"
#include "PackageError.h"
#include "SyncEventArgs.h"
#include "SyncManager.h"
#include "ZipContainer.h"
#include "events/QueuedEventMarshaller.h"
#include "metadata/MetaMap.h"

#include <wx/stream.h>

#include <memory>

namespace Sonvia::Testing {

// Records the texts an event of the synchronisation service carries.
class SyncEventLog : public API::IEventHandler {
public:
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        if (auto* sync = dynamic_cast<Services::SyncEventArgs*>(args))
            texts.push_back(sync->GetText());
        return 0;
    }
    std::vector<std::wstring> texts;
    SONVIA_RESERVED_SLOTS
};

// The online fixture with a real library on "SONVIA.db" (the host records
// packages in it as the Echoverse manager does) and this test's thread as the
// GUI thread.
class SyncFixture : public OnlineFixture {
protected:
    SyncFixture()
    {
        API::MetaMap::InitTables();
        EventDelivery::SetMarshaller(&marshaller);
        Services::LibraryServices services;
        // Our packages carry "manifest.xml" first; name and uuid come from the file name.
        services.readPackage = [](const std::wstring& location) {
            IO::ZipContainer container;
            container.Open(location);
            Services::SkinPackageInfo info;
            info.hasManifest = container.GetNextEntry() == L"manifest.xml";
            const std::wstring stem = sonvia::FromPath(fs::path(Narrow(location)).stem());
            info.properties["name"] = L"Package " + stem;
            info.properties["uuid"] = stem;
            return info;
        };
        services.busyTimeoutMs = 5000;
        library = std::make_unique<Services::Library>(Wide((folder.Path() / "SONVIA.db").string()), services);
        library->Initialize();
        host.library = library.get();
        host.packageUuid = [](const std::wstring& location) { return ManifestUuid(location); };
        host.checkPackage = [](const std::wstring& path, Services::IOnlineHost::PackageKind) {
            return WhyNoPackage(path);
        };
        host.runPending = [this] { marshaller.RunPending(); };
    }
    ~SyncFixture() override
    {
        // What the test's service let go ends before the library goes; the
        // marshaller lets a call of it go first.
        marshaller.Shutdown();
        Helpers::ThreadReaper::WaitForAll(std::chrono::seconds(30));
        library->Close();
    }

    // A package made by our container, its bytes; `uuid` is the Echoverse's
    // identity its manifest names, `thumbnail` one of its entries.
    static std::string MakePackage(const fs::path& path, const std::string& uuid = std::string(),
                                   char thumbnailByte = '\x7f')
    {
        IO::ZipContainer container;
        container.Create(Wide(path.string()));
        std::string manifest = "<manifest name=\"" + path.stem().string() + "\"";
        if (!uuid.empty())
            manifest += " uuid=\"" + uuid + "\"";
        manifest += "/>";
        container.PutNextEntry(L"manifest.xml")->Write(manifest.data(), manifest.size());
        const std::string thumbnail(2048, thumbnailByte);
        container.PutNextEntry(L"thumbnail.jpg")->Write(thumbnail.data(), thumbnail.size());
        container.Save();
        return ReadBytes(path);
    }

    // The uuid MakePackage put in the manifest; "" for none or no package.
    static std::wstring ManifestUuid(const std::wstring& location)
    {
        try {
            IO::ZipContainer container;
            container.Open(location);
            if (container.GetNextEntry() != L"manifest.xml")
                return std::wstring();
            wxInputStream* in = container.GetInputStream();
            std::string text;
            char block[256];
            while (in->Read(block, sizeof block).LastRead() > 0)
                text.append(block, in->LastRead());
            const std::string key = "uuid=\"";
            const size_t start = text.find(key);
            if (start == std::string::npos)
                return std::wstring();
            const size_t end = text.find('"', start + key.size());
            return Wide(text.substr(start + key.size(), end - start - key.size()));
        } catch (...) {
            return std::wstring();
        }
    }

    // The host's check, as far as our packages go: the container opens the
    // file and "manifest.xml" comes first.
    static std::wstring WhyNoPackage(const std::wstring& path)
    {
        try {
            IO::ZipContainer container;
            container.Open(path);
            return container.GetNextEntry() == L"manifest.xml" ? std::wstring() : L"no manifest first";
        } catch (const IO::PackageRefused& error) {
            return error.Reason();
        } catch (...) {
            return L"damaged";
        }
    }

    // Runs what the upload thread hands to the GUI thread while waiting.
    std::function<void()> Pump()
    {
        return [this] { marshaller.RunPending(); };
    }

    bool IsShared(const fs::path& path)
    {
        Services::LibrarySession session(*library);
        return library->IsSkinShared(Wide(path.string()));
    }

    int AddRow(const fs::path& path, const std::wstring& referrer = L"")
    {
        Services::LibrarySession session(*library);
        return library->AddSkin(Wide(path.string()), referrer);
    }

    Helpers::QueuedEventMarshaller marshaller;
    std::unique_ptr<Services::Library> library;
};

}  // namespace Sonvia::Testing
