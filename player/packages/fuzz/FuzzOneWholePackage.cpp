#include "FuzzOneWholePackage.h"

#include "EngineMotion.h"
#include "ManifestNames.h"
#include "ManifestStreamHandler.h"
#include "MotionStreamHandler.h"
#include "SkinManager.h"
#include "SkinManagerHost.h"
#include "VisualStreamHandler.h"
#include "ZipContainer.h"

#include "errors/Exception.h"
#include "helpers/Utf8Text.h"

#include <wx/stream.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace Sonvia {
namespace IO {
namespace Fuzz {

namespace {

// Downloads nothing, plays nothing.
class NoHost : public Services::SkinManagerHost {
public:
    std::wstring FetchSkin(const std::wstring&, const std::wstring&, Helpers::FetchDone done) override
    {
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

// Counts the motion blocks it is given.
class CountingEngine : public IEngineMotion {
public:
    int GetSourceCount() override { return 2; }
    int GetSourceChannelCount(int source) override { return source == 0 || source == 1 ? 2 : 0; }
    void GetListenerRotationData(const float** data, int* count) override
    {
        *data = &mZero;
        *count = 1;
    }
    void LoadListenerRotationData(const float*, int) override { ++loads; }
    void GetListenerTranslationData(const float** x, const float** y, int* count) override
    {
        *x = *y = &mZero;
        *count = 1;
    }
    void LoadListenerTranslationData(const float*, const float*, int) override { ++loads; }
    void GetSourceTranslationData(int, int, const float** x, const float** y, int* count) override
    {
        *x = *y = &mZero;
        *count = 1;
    }
    void LoadSourceTranslationData(int, int, const float*, const float*, int) override { ++loads; }
    int GetRoomEnvironment() override { return 1; }
    int GetRoomIntensity() override { return 2; }

    int loads = 0;

private:
    float mZero = 0.0f;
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
            if (in->LastRead() == 0)
                break;
            bytes->append(block, in->LastRead());
        }
        return bytes;
    }
    void Write(API::IStreamContainer&) override {}
    std::wstring GetName() override { return L"thumbnail.jpg"; }
    void DeleteReadResult(void* result) override { delete static_cast<std::string*>(result); }
    SONVIA_RESERVED_SLOTS
};

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

[[noreturn]] void Broken(const std::string& rule, const std::wstring& refusal)
{
    std::cerr << "whole package rule broken: " << rule << " (check: \"" << Helpers::ToUtf8(refusal) << "\")"
              << std::endl;
    std::abort();
}

// The motion blocks a load hands the engine: one per motion entry the
// handler knows that holds samples. Read on its own, past the manager.
int MotionBlocks(const std::wstring& path)
{
    ZipContainer container;
    container.Open(path);
    int blocks = 0;
    for (std::wstring entry = container.GetNextEntry(); !entry.empty(); entry = container.GetNextEntry()) {
        if (entry.compare(0, 7, L"motion/") != 0)
            continue;
        MotionStreamHandler::Samples samples;
        if (MotionStreamHandler::ReadEntry(entry.substr(7), container, samples).empty() &&
            samples.kind != MotionStreamHandler::Samples::Kind::None && samples.count > 0)
            ++blocks;
    }
    return blocks;
}

}  // namespace

// ---- the target ------------------------------------------------------------------------------

struct WholePackageTarget::Parts {
    explicit Parts(const std::string& folder)
        : visualFolder(folder + "/data/visual"), package(folder + "/package.sns"),
          visual(Wide(visualFolder), Wide(folder + "/data")), manager(host)
    {
        std::filesystem::create_directories(visualFolder);
        SetEngineMotion(&engine);
        manager.RegisterHandler(L"manifest.xml", &manifest);
        manager.RegisterHandler(L"motion", &motion);
        manager.RegisterHandler(L"visual", &visual);
        manager.RegisterHandler(L"thumbnail.jpg", &thumbnail);
    }
    ~Parts()
    {
        SetEngineMotion(nullptr);
        std::remove(package.c_str());
    }

    std::string visualFolder;
    std::string package;
    NoHost host;
    CountingEngine engine;
    ManifestStreamHandler manifest;
    MotionStreamHandler motion;
    VisualStreamHandler visual;
    BytesThumbnailHandler thumbnail;
    Services::SkinManager manager;
    std::wstring refusal;
};

WholePackageTarget::WholePackageTarget(const std::string& folder) : mParts(std::make_unique<Parts>(folder)) {}

WholePackageTarget::~WholePackageTarget() = default;

const std::wstring& WholePackageTarget::LastRefusal() const
{
    return mParts->refusal;
}

void WholePackageTarget::Run(const uint8_t* data, size_t size)
{
    Parts& parts = *mParts;
    WriteBytes(parts.package, EncipherArchive(std::string(reinterpret_cast<const char*>(data), size)));
    const std::wstring path = Wide(parts.package);
    // Emptied by the visual handler's BeginRead, which only a load that reads runs.
    const std::string marker = parts.visualFolder + "/.untouched";
    WriteBytes(marker, "x");
    parts.engine.loads = 0;

    const std::wstring refusal = parts.manager.CheckPackage(path);
    parts.refusal = refusal;
    bool read = false;
    bool threw = false;
    std::wstring wrong;
    std::unique_ptr<SkinManifest> manifest;
    try {
        manifest = parts.manager.ReadWholePackage(path, wrong, [&read] { read = true; });
    } catch (const Exception&) {
        threw = true;
    } catch (const std::exception&) {
        threw = true;
    }

    if (wrong != refusal)
        Broken("the load's reading answers as the check does", refusal);
    if (!refusal.empty()) {
        if (manifest || read || threw)
            Broken("a refused package is refused by the load before any handler reads", refusal);
        if (parts.engine.loads != 0 || !std::filesystem::exists(marker))
            Broken("a refused package leaves nothing", refusal);
        return;
    }
    if (threw || !manifest || !read)
        Broken("a package the check passes loads", refusal);
    if (manifest->properties[ManifestNames::Name].empty() || manifest->properties[ManifestNames::Uuid].empty())
        Broken("a package the check passes names its Echoverse", refusal);
    if (manifest->roomValue < SkinManifest::LowestRoomValue || manifest->roomValue > SkinManifest::HighestRoomValue ||
        manifest->intensityValue < SkinManifest::LowestRoomValue ||
        manifest->intensityValue > SkinManifest::HighestRoomValue)
        Broken("a package loads with its room in range", refusal);
    if (parts.engine.loads != MotionBlocks(path))
        Broken("every motion entry of a package the check passes reaches the engine", refusal);
}

// ---- seeds -------------------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> WholePackageSeeds()
{
    const std::string manifest =
        "<manifest version=\"1.0.8.6\"><name>Seed</name><uuid>u-seed</uuid><roomValue>2</roomValue>"
        "<intensityValue>3</intensityValue><songs><song><fileName>http://127.0.0.1/live</fileName></song></songs>"
        "<components><component>c</component></components></manifest>";
    const std::string rotation("\3\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\0\x40", 16);
    const std::string translation("\1\0\0\0\0\0\0\x3f\0\0\0\x3f", 12);
    const std::vector<std::pair<std::wstring, std::string>> whole = {
        {L"manifest.xml", manifest},
        {L"motion/listrotate.htbin", rotation},
        {L"motion/listtrans.xybin", translation},
        {L"motion/file0chan0trans.xybin", translation},
        {L"thumbnail.jpg", std::string("\xff\xd8\xff\xe0 thumbnail \xff\xd9", 16)},
        {L"visual/a/pic.png", std::string(600, 'p')},
        {L"visual/movies.xml", "<movies><movie time=\"0\" file=\"scene.xml\"/></movies>"},
        {L"visual/scene.xml", "<scene/>"}};
    const std::string good = MakeArchive(whole);
    std::vector<std::pair<std::string, std::string>> seeds = {{"whole", good}};

    const auto with = [&whole](const std::wstring& name, const std::string& bytes) {
        auto entries = whole;
        for (auto& entry : entries)
            if (entry.first == name)
                entry.second = bytes;
        return MakeArchive(entries);
    };
    seeds.emplace_back("no-manifest-text", with(L"manifest.xml", "this is no manifest at all"));
    seeds.emplace_back("cut-manifest", with(L"manifest.xml", manifest.substr(0, manifest.size() / 2)));
    seeds.emplace_back("wrong-root", with(L"manifest.xml", "<skin version=\"1.0.8.6\"><name>S</name></skin>"));
    seeds.emplace_back("short-motion", with(L"motion/listtrans.xybin", translation.substr(0, 8)));
    seeds.emplace_back("far-room", with(L"manifest.xml", "<manifest version=\"1.0.8.6\"><name>F</name><uuid>u</uuid>"
                                                         "<roomValue>999</roomValue><intensityValue>-7</intensityValue>"
                                                         "</manifest>"));
    std::string bad = good;
    ZipDamage::SetCrc(bad, "manifest.xml", 0x12345678);
    seeds.emplace_back("manifest-crc", bad);
    bad = good;
    ZipDamage::SpoilData(bad, "motion/listrotate.htbin");
    seeds.emplace_back("motion-not-inflating", bad);
    bad = good;
    ZipDamage::SpoilCentralRecord(bad, "thumbnail.jpg");
    seeds.emplace_back("damaged-list", bad);
    return seeds;
}

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
