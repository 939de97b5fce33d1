#include "FuzzOneWholePackage.h"

#include "FuzzEchoverses.h"

#include "EngineMotion.h"
#include "ManifestNames.h"
#include "MotionStreamHandler.h"
#include "SkinManager.h"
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
#include <map>

namespace Sonvia {
namespace IO {
namespace Fuzz {

namespace {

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
    // Counts calls and not samples, so that the total can be compared with MotionBlocks, which
    // counts entries.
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

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Truncates first, so nothing of a longer package from an earlier run stays behind the new bytes.
// The file is closed on return and can be opened by path right after.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Aborts instead of throwing, so no catch block on the way can swallow a broken rule and the
// fuzzer keeps the input as a crash. The check's answer is printed with it; empty quotes mean the
// package had passed.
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
        // The prefix is 7 characters long, so motion/listrotate.htbin goes on as listrotate.htbin.
        // A name shorter than that simply compares unequal.
        if (entry.compare(0, 7, L"motion/") != 0)
            continue;
        MotionStreamHandler::Samples samples;
        // An empty answer from ReadEntry means no complaint. An entry that is refused, is of no
        // known kind or holds zero samples is not expected at the engine.
        if (MotionStreamHandler::ReadEntry(entry.substr(7), container, samples).empty() &&
            samples.kind != MotionStreamHandler::Samples::Kind::None && samples.count > 0)
            ++blocks;
    }
    return blocks;
}

// The size of each file a load writes into the visual folder, by its name
// there (a later entry of the same name replaces an earlier one). Read on
// its own, past the manager.
std::map<std::string, std::uintmax_t> VisualFiles(const std::wstring& path)
{
    std::map<std::string, std::uintmax_t> files;
    ZipContainer container;
    container.Open(path);
    for (std::wstring entry = container.GetNextEntry(); !entry.empty(); entry = container.GetNextEntry()) {
        // Entries of any kind but File are left out, since no file of that name is expected in the
        // folder afterwards.
        if (entry.compare(0, 7, L"visual/") != 0 ||
            VisualStreamHandler::KindOf(entry.substr(7)) != VisualStreamHandler::EntryKind::File)
            continue;
        // Adds up the bytes that really come out of the stream instead of trusting the size the
        // archive states.
        std::uintmax_t size = 0;
        wxInputStream* in = container.GetInputStream();
        char block[4096];
        for (in->Read(block, sizeof block); in->LastRead() > 0; in->Read(block, sizeof block))
            size += in->LastRead();
        files[Helpers::ToUtf8(entry.substr(7))] = size;
    }
    return files;
}

}  // namespace

// ---- the target ------------------------------------------------------------------------------

struct WholePackageTarget::Parts {
    // The reader must be declared before visualFolder and manager, which are references into it.
    // Building it also creates the target folder as a parent of data/visual, so the package file
    // has a place to go.
    explicit Parts(const std::string& folder)
        : package(folder + "/package.sns"), reader(folder), visualFolder(reader.VisualFolder()),
          manager(reader.Manager())
    {
        SetEngineMotion(&engine);
    }
    ~Parts()
    {
        // Clears the global pointer first, while the engine member is still alive.
        SetEngineMotion(nullptr);
        std::remove(package.c_str());
    }

    std::string package;
    EchoverseReader reader;
    const std::string& visualFolder;
    Services::SkinManager& manager;
    CountingEngine engine;
    std::wstring refusal;
};

WholePackageTarget::WholePackageTarget(const std::string& folder) : mParts(std::make_unique<Parts>(folder)) {}

WholePackageTarget::~WholePackageTarget() = default;

// Holds the check's answer for the latest Run, empty when the package passed. The reference stays
// valid while the target lives, but its text changes with the next Run.
const std::wstring& WholePackageTarget::LastRefusal() const
{
    return mParts->refusal;
}

// The order is fixed: the marker is laid and the counter cleared before the check, so that traces
// left by either the check or the load are noticed. After that a refused package must have left
// nothing, and an accepted one must have loaded completely.
void WholePackageTarget::Run(const uint8_t* data, size_t size)
{
    Parts& parts = *mParts;
    WriteBytes(parts.package, EncipherArchive(std::string(reinterpret_cast<const char*>(data), size)));
    const std::wstring path = Wide(parts.package);
    // Emptied by the visual handler's BeginRead, which only a load that reads runs.
    const std::string marker = parts.visualFolder + "/.untouched";
    WriteBytes(marker, "x");
    // The engine serves all runs, so blocks from the previous input would otherwise be counted
    // with this one.
    parts.engine.loads = 0;

    const std::wstring refusal = parts.manager.CheckPackage(path);
    parts.refusal = refusal;
    bool read = false;
    bool threw = false;
    std::wstring wrong;
    std::unique_ptr<SkinManifest> manifest;
    try {
        // The callback notes that the load got as far as reading, and wrong receives the load's
        // own reason for a refusal.
        manifest = parts.manager.ReadWholePackage(path, wrong, [&read] { read = true; });
    } catch (const Exception&) {
        // Only noted here, because the rules below decide: an exception is a broken rule for a
        // refused package and for an accepted one alike.
        threw = true;
    } catch (const std::exception&) {
        threw = true;
    }

    // Compares the full texts, so a load that refuses for another reason than the check is caught
    // as well as one that disagrees on the outcome.
    if (wrong != refusal)
        Broken("the load's reading answers as the check does", refusal);
    if (!refusal.empty()) {
        if (manifest || read || threw)
            Broken("a refused package is refused by the load before any handler reads", refusal);
        // The marker disappears when the visual handler begins a read, so its presence shows that
        // the folder was not emptied.
        if (parts.engine.loads != 0 || !std::filesystem::exists(marker))
            Broken("a refused package leaves nothing", refusal);
        return;
    }
    // From here on the check has passed, so all three signs of a finished load are required
    // together.
    if (threw || !manifest || !read)
        Broken("a package the check passes loads", refusal);
    if (manifest->properties[ManifestNames::Name].empty() || manifest->properties[ManifestNames::Uuid].empty())
        Broken("a package the check passes names its Echoverse", refusal);
    // Intensity is held to the same bounds as the room value. The "far-room" seed, with 999 and
    // -7, aims at this rule: it must be refused or come out within the bounds.
    if (manifest->roomValue < SkinManifest::LowestRoomValue || manifest->roomValue > SkinManifest::HighestRoomValue ||
        manifest->intensityValue < SkinManifest::LowestRoomValue ||
        manifest->intensityValue > SkinManifest::HighestRoomValue)
        Broken("a package loads with its room in range", refusal);
    // Reads the package file again, which is possible because it stays on disk until the next run
    // or the end of the target.
    if (parts.engine.loads != MotionBlocks(path))
        Broken("every motion entry of a package the check passes reaches the engine", refusal);
    for (const auto& [name, size] : VisualFiles(path)) {
        std::error_code error;
        const std::filesystem::path file = std::filesystem::path(parts.visualFolder) / name;
        // symlink_status does not follow links, so a link in place of the file breaks the rule.
        // When file_size fails it returns the largest value of its type, which matches no real
        // size, so the error code needs no look of its own.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)) ||
            std::filesystem::file_size(file, error) != size)
            Broken("every visual file of a package the check passes lands whole in the visual folder", refusal);
    }
}

// ---- seeds -------------------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> WholePackageSeeds()
{
    const std::string manifest =
        "<manifest version=\"1.0.8.6\"><name>Seed</name><uuid>u-seed</uuid><roomValue>2</roomValue>"
        "<intensityValue>3</intensityValue><songs><song><fileName>http://127.0.0.1/live</fileName></song></songs>"
        "<components><component>c</component></components></manifest>";
    // The lengths are given because the literals contain zero bytes, at which they would otherwise
    // be cut.
    const std::string rotation("\3\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\0\x40", 16);
    const std::string translation("\1\0\0\0\0\0\0\x3f\0\0\0\x3f", 12);
    const std::vector<std::pair<std::wstring, std::string>> whole = {
        {L"manifest.xml", manifest},
        {L"motion/listrotate.htbin", rotation},
        {L"motion/listtrans.xybin", translation},
        {L"motion/file0chan0trans.xybin", translation},
        {L"thumbnail.jpg", std::string("\xff\xd8\xff\xe0 thumbnail \xff\xd9", 16)},
        {L"visual/a/pic.png", std::string(600, 'p')},
        {L"visual/movies.xml",
         "<MovieKeys><MovieKey><FileName>scene.xml</FileName><Time>0</Time></MovieKey></MovieKeys>"},
        {L"visual/scene.xml", "<scene/>"}};
    const std::string good = MakeArchive(whole);
    std::vector<std::pair<std::string, std::string>> seeds = {{"whole", good}};

    // Builds the good archive again with the bytes of one entry replaced. A name that is not in
    // the list changes nothing, so it must be spelled exactly as above.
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
    // Keeps 8 of the 12 bytes, so the entry ends before its data does.
    seeds.emplace_back("short-motion", with(L"motion/listtrans.xybin", translation.substr(0, 8)));
    seeds.emplace_back("far-room", with(L"manifest.xml", "<manifest version=\"1.0.8.6\"><name>F</name><uuid>u</uuid>"
                                                         "<roomValue>999</roomValue><intensityValue>-7</intensityValue>"
                                                         "</manifest>"));
    // Starts again from the good archive before each edit, here and below, so that a seed carries
    // one kind of damage only.
    std::string bad = good;
    ZipDamage::SetCrc(bad, "manifest.xml", 0x12345678);
    seeds.emplace_back("manifest-crc", bad);
    bad = good;
    ZipDamage::SpoilData(bad, "motion/listrotate.htbin");
    seeds.emplace_back("motion-not-inflating", bad);
    bad = good;
    ZipDamage::SpoilCentralRecord(bad, "thumbnail.jpg");
    seeds.emplace_back("damaged-list", bad);
    // Appends an entry after the good ones instead of replacing one, so the rest of the package
    // stays loadable.
    const auto plus = [&whole](const std::wstring& name, const std::string& bytes) {
        auto entries = whole;
        entries.emplace_back(name, bytes);
        return MakeArchive(entries);
    };
    seeds.emplace_back("climbing-visual", plus(L"visual/../../out.txt", "x"));
    // The good archive already holds visual/a/pic.png, so the name a would have to be a folder and
    // a file at once.
    seeds.emplace_back("visual-file-and-folder", plus(L"visual/a", "x"));
    seeds.emplace_back("unknown-motion", plus(L"motion/other.bin", translation));
    bad = good;
    const std::size_t central = ZipDamage::CentralRecordOf(bad, "motion/listtrans.xybin");
    // The fixed part of a central record is 46 bytes and the name follows it. Index 10 of
    // motion/listtrans.xybin is the t that ends "list", so the central name changes while the
    // entry's local header keeps the old one.
    bad[central + 46 + 10] = '\xef';
    seeds.emplace_back("names-disagree", bad);
    return seeds;
}

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
