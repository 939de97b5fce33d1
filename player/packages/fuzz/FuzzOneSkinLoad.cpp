/*
 * Passes arbitrary archive bytes through the Echoverse manager's reading of package entries and
 * writes back any manifest that comes out. The manager, its handlers and a counting engine are set
 * up once and serve each run, while the container is new every time. The engine is registered
 * globally for the life of the target, so two targets at once would replace each other's. The
 * seeds are packages written by the container itself and then deciphered, since a run starts past
 * the cipher.
 */
#include "FuzzOneSkinLoad.h"

#include "CRijndael.h"
#include "EngineMotion.h"
#include "ManifestStreamHandler.h"
#include "MotionStreamHandler.h"
#include "PackageKeys.h"
#include "Sha256.h"
#include "SkinManager.h"
#include "SkinManagerHost.h"
#include "VisualStreamHandler.h"
#include "ZipContainer.h"

#include "errors/Exception.h"
#include "serialization/SerializationHelper.h"

#include <wx/stream.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace Sonvia {
namespace IO {
namespace Fuzz {

namespace {

// Downloads nothing, plays nothing.
class NoHost : public Services::SkinManagerHost {
public:
    std::wstring FetchSkin(const std::wstring&, const std::wstring&, Helpers::FetchDone done) override
    {
        // Answers within the call, with a default FetchedFile, so nothing is left pending after a
        // run.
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

    Services::PlayChoices choices;
};

// Takes motion blocks and keeps their sizes only.
class CountingEngine : public IEngineMotion {
public:
    int GetSourceCount() override { return 2; }
    // Only sources 0 and 1 have channels. The seed entry file0chan1trans.xybin names one of them,
    // while file9chan9trans.xybin names a source with none.
    int GetSourceChannelCount(int source) override { return source == 0 || source == 1 ? 2 : 0; }
    // Lends a single zero sample that belongs to the engine, so the pointer is valid only as long
    // as the engine is. The translation getters do the same, with x and y sharing that sample.
    void GetListenerRotationData(const float** data, int* count) override
    {
        *data = &mZero;
        *count = 1;
    }
    // Uses the count alone and never follows the pointer, so the samples themselves are not
    // examined here.
    void LoadListenerRotationData(const float*, int count) override { mLoaded += count; }
    void GetListenerTranslationData(const float** x, const float** y, int* count) override
    {
        *x = *y = &mZero;
        *count = 1;
    }
    void LoadListenerTranslationData(const float*, const float*, int count) override { mLoaded += count; }
    void GetSourceTranslationData(int, int, const float** x, const float** y, int* count) override
    {
        *x = *y = &mZero;
        *count = 1;
    }
    void LoadSourceTranslationData(int, int, const float*, const float*, int count) override { mLoaded += count; }
    int GetRoomEnvironment() override { return 1; }
    int GetRoomIntensity() override { return 2; }

private:
    float mZero = 0.0f;
    long long mLoaded = 0;
};

// "thumbnail.jpg" without a display: the bytes, at most 1 MB.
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
        // The size is looked at before each read, so an entry that inflates without end stops
        // after 256 full blocks: 256 * 4096 = 1048576.
        while (bytes->size() < (1u << 20)) {
            in->Read(block, sizeof block);
            if (in->LastRead() == 0)
                break;
            bytes->append(block, in->LastRead());
        }
        return bytes;
    }
    void Write(API::IStreamContainer&) override {}
    std::wstring GetName() override { return L"thumbnail.jpg"; }
    // Must match the allocation in Read, because the type is lost in the void pointer between the
    // two.
    void DeleteReadResult(void* result) override { delete static_cast<std::string*>(result); }
    SONVIA_RESERVED_SLOTS
};

// Widens byte by byte without decoding, so a path passed through here has to be plain ASCII.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

}  // namespace

// The manager receives plain pointers to the handlers here. It is declared after them and so
// destroyed before them; a handler moved below it would be gone while the manager still pointed to
// it.
struct SkinLoadTarget::Parts {
    explicit Parts(const std::string& folder)
        : visual(Wide(folder + "/data/visual"), Wide(folder + "/data")), manager(host)
    {
        // Done after the visual handler is constructed but before any package can be read, so the
        // folder is there when the first file is written.
        std::filesystem::create_directories(folder + "/data/visual");
        SetEngineMotion(&engine);
        manager.RegisterHandler(L"manifest.xml", &manifest);
        manager.RegisterHandler(L"motion", &motion);
        manager.RegisterHandler(L"visual", &visual);
        manager.RegisterHandler(L"thumbnail.jpg", &thumbnail);
    }
    // This body runs before the members are destroyed, so the global pointer is cleared while the
    // engine still exists.
    ~Parts() { SetEngineMotion(nullptr); }

    NoHost host;
    CountingEngine engine;
    ManifestStreamHandler manifest;
    MotionStreamHandler motion;
    VisualStreamHandler visual;
    BytesThumbnailHandler thumbnail;
    Services::SkinManager manager;
};

SkinLoadTarget::SkinLoadTarget(const std::string& folder) : mParts(std::make_unique<Parts>(folder)) {}

// Has to stand in this file, because deleting Parts through unique_ptr needs its full definition.
SkinLoadTarget::~SkinLoadTarget() = default;

void SkinLoadTarget::Run(const uint8_t* data, size_t size)
{
    ZipContainer container(PackageKeys::Defaults());
    container.OpenDeciphered(std::vector<unsigned char>(data, data + size));
    // Either of the two exception types below counts as an ordinary refusal of the input; one of
    // another type would leave Run and show up as a failure.
    try {
        std::unique_ptr<SkinManifest> manifest = mParts->manager.ReadPackageEntries(container);
        // The pointer may be empty, in which case there is nothing to write back. The text is
        // thrown away: writing a manifest made from arbitrary bytes is itself the test.
        if (manifest) {
            std::wstring text;
            SerializationHelper().SaveToString(text, *manifest);
        }
    } catch (const Exception&) {
    } catch (const std::exception&) {
    }
}

// Each package goes through three steps: the container writes it to a scratch file, the file is
// read back whole, and its content is deciphered. The result pairs the seed's name with the plain
// archive that Run accepts.
std::vector<std::pair<std::string, std::string>> SkinLoadSeeds()
{
    using Entries = std::vector<std::pair<std::wstring, std::string>>;
    const std::string manifest =
        "<manifest version=\"1.0.8.6\"><name>Seed</name><uuid>u-seed</uuid><roomValue>4</roomValue>"
        "<intensityValue>5</intensityValue><songs><song><fileName>http://127.0.0.1/live</fileName></song></songs>"
        "<components><component>c</component></components></manifest>";
    // The zero bytes inside the literals make the explicit lengths necessary, 16 here and 12
    // below; without them each string would stop at its first zero.
    const std::string rotation("\3\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\0\x40", 16);
    const std::string translation("\1\0\0\0\0\0\0\x3f\0\0\0\x3f", 12);
    const std::string movies =
        "<MovieKeys><MovieKey><FileName>scene.xml</FileName><Time>0</Time></MovieKey></MovieKeys>";
    // Order counts in these lists: "unknown" and "hostile" put the manifest last, so it has to be
    // found behind other entries. In "hostile", visual/../../out.txt taken from data/visual would
    // climb two levels and land beside the data folder.
    const std::vector<std::pair<std::string, Entries>> packages = {
        {"whole",
         {{L"manifest.xml", manifest},
          {L"motion/listrotate.htbin", rotation},
          {L"motion/listtrans.xybin", translation},
          {L"motion/file0chan1trans.xybin", translation},
          {L"thumbnail.jpg", std::string("\xff\xd8\xff\xe0", 4)},
          {L"visual/a/pic.png", std::string(500, 'p')},
          {L"visual/movies.xml", movies},
          {L"visual/scene.xml", "<scene/>"}}},
        {"newer", {{L"manifest.xml", "<manifest version=\"2.0.0.0\"><name>N</name></manifest>"}}},
        {"unknown", {{L"visual/b.png", "b"}, {L"extra/file.bin", "x"}, {L"manifest.xml", manifest}}},
        {"hostile",
         {{L"motion/listrotate.htbin", std::string("\xff\xff\xff\x7f\0\0\0\0", 8)},
          {L"motion/file9chan9trans.xybin", translation},
          {L"visual/../../out.txt", "x"},
          {L"visual//root.txt", "x"},
          {L"visual/SONVIA.html", "x"},
          {L"manifest.xml", manifest}}},
    };

    std::string scratch = (std::filesystem::temp_directory_path() / "sonvia-skin-seeds-XXXXXX").string();
    // Replaces the six X characters in place, which is why it gets the writable buffer; from here
    // on scratch holds the real name.
    const int descriptor = mkstemp(scratch.data());
    if (descriptor < 0)
        return {};
    // Only the unique name is wanted, as the container opens the file by path.
    close(descriptor);
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const auto& [name, entries] : packages) {
        {
            // The writer lives in its own block, so it has been saved and destroyed before the
            // file is read back.
            ZipContainer writer(PackageKeys::Defaults());
            writer.Create(Wide(scratch));
            for (const auto& [entry, bytes] : entries)
                writer.PutNextEntry(entry)->Write(bytes.data(), bytes.size());
            writer.Save();
        }
        std::string file;
        {
            std::ifstream in(scratch, std::ios::binary);
            file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The salt takes bytes 4 to 19, so a file under 20 bytes does not hold all of it; such a
        // package gives no seed and the others go on.
        if (file.size() < 20)
            continue;
        // The archive itself, deciphered as the container does it.
        const PackageKeys keys = PackageKeys::Defaults();
        const unsigned char* salt = reinterpret_cast<const unsigned char*>(file.data()) + 4;
        unsigned char key[32];
        Plugins::DeriveKey(keys.Constant(), PackageKeys::ConstantLength, salt, 16, key);
        Plugins::CRijndael cipher;
        cipher.SetKey(key, salt, 32, 16);
        std::vector<unsigned char> archive;
        cipher.Decrypt(reinterpret_cast<const unsigned char*>(file.data()), archive, file.size(),
                       Plugins::CRijndael::CBC, 4);
        seeds.emplace_back(name, std::string(archive.begin(), archive.end()));
    }
    // One scratch file serves all the packages in turn, so it is removed only after the last.
    std::remove(scratch.c_str());
    return seeds;
}

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
