/*
 * Assembles a working Echoverse manager from the real manifest, motion and visual handlers, a
 * thumbnail handler that needs no display, and a host that fetches and plays nothing. One Parts
 * object owns them all, and the manager calls back into the registered handlers and the host while
 * it reads a package. Callers get the manager and the folder name by reference, so both are good
 * only while the reader lives.
 */
#include "FuzzEchoverses.h"

#include "FileSystemPath.h"
#include "ManifestStreamHandler.h"
#include "MotionStreamHandler.h"
#include "SkinManager.h"
#include "SkinManagerHost.h"
#include "VisualStreamHandler.h"

#include <wx/stream.h>

#include <filesystem>

namespace Sonvia {
namespace IO {
namespace Fuzz {

namespace {

// Downloads nothing, plays nothing.
class NoHost : public Services::SkinManagerHost {
public:
    std::wstring FetchSkin(const std::wstring&, const std::wstring&, Helpers::FetchDone done) override
    {
        // The callback runs before the return, with a default FetchedFile, so a caller waiting for
        // the download gets its answer at once.
        done(Helpers::FetchedFile());
        return std::wstring();
    }
    std::wstring GetLoginUserName() override { return std::wstring(); }
    void PlayWebLocation(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void PlayCurrentEntryWhenIdle() override {}
    void ShowEchoverse() override { choices.ShowEchoverse(); }
    Services::PlayChoices::Echoverse AskEchoverse() override { return choices.AskEchoverse(false); }
    bool TakeEchoverse(const Services::PlayChoices::Echoverse& echoverse) override
    {
        return choices.TakeEchoverse(echoverse);
    }
    bool TakeChoice(unsigned choice) override { return choices.Take(choice); }
    unsigned GetEchoversesShown() override { return choices.Shown(); }

    Services::PlayChoices choices;
};

// "thumbnail.jpg" without a display: the bytes.
class BytesThumbnailHandler : public API::IStreamHandler {
public:
    bool IsSingleEntry() override { return true; }
    void BeginRead() override {}
    void EndRead() override {}
    void* Read(const std::wstring&, API::IStreamContainer& container) override
    {
        auto* bytes = new std::string;
        wxInputStream* in = container.GetInputStream();
        char block[4096];
        for (;;) {
            in->Read(block, sizeof block);
            // This is the only way out of the loop: it takes the end of the entry and a stream
            // that gives nothing more alike.
            if (in->LastRead() == 0)
                break;
            bytes->append(block, in->LastRead());
        }
        return bytes;
    }
    void Write(API::IStreamContainer&) override {}
    std::wstring GetName() override { return L"thumbnail.jpg"; }
    // The result travels as a void pointer, so the cast must name the type that Read allocates.
    void DeleteReadResult(void* result) override { delete static_cast<std::string*>(result); }
    SONVIA_RESERVED_SLOTS
};

std::wstring Wide(const std::string& path)
{
    return sonvia::PathText(path);
}

}  // namespace

struct EchoverseReader::Parts {
    explicit Parts(const std::string& folder)
        : visualFolder(folder + "/data/visual"), visual(Wide(visualFolder), Wide(folder + "/data")), manager(host)
    {
        // Makes the parent folders too, and does nothing when they are there already.
        std::filesystem::create_directories(visualFolder);
        manager.RegisterHandler(L"manifest.xml", &manifest);
        manager.RegisterHandler(L"motion", &motion);
        manager.RegisterHandler(L"visual", &visual);
        manager.RegisterHandler(L"thumbnail.jpg", &thumbnail);
    }

    // The order of these members matters: visual is built from visualFolder, and manager, declared
    // last, is destroyed first, while the handlers it points to still exist.
    std::string visualFolder;
    NoHost host;
    ManifestStreamHandler manifest;
    MotionStreamHandler motion;
    VisualStreamHandler visual;
    BytesThumbnailHandler thumbnail;
    Services::SkinManager manager;
};

EchoverseReader::EchoverseReader(const std::string& folder) : mParts(std::make_unique<Parts>(folder)) {}

// Defined here, where Parts is complete, because unique_ptr needs the full type to delete it.
EchoverseReader::~EchoverseReader() = default;

Services::SkinManager& EchoverseReader::Manager()
{
    return mParts->manager;
}

const std::string& EchoverseReader::VisualFolder() const
{
    return mParts->visualFolder;
}

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
