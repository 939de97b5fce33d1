/*
 * Drives the package container with arbitrary bytes and builds inputs to start from. The first
 * byte chooses between a package file on disk and an archive in memory; a container that opens is
 * walked twice, rewound after each walk, with the kind of reader changing from entry to entry. The
 * seeds carry the same leading byte, so they can be passed to the run function as they are.
 */
#include "FuzzOneContainer.h"

#include "CRijndael.h"
#include "Sha256.h"
#include "ZipContainer.h"
#include "errors/Exception.h"

#include <wx/datstrm.h>
#include <wx/stream.h>
#include <wx/txtstrm.h>

#include <fstream>
#include <iterator>

namespace Sonvia {
namespace IO {
namespace Fuzz {

namespace {

// Entries may decompress to far more than they take; the harness reads only
// the start of each.
constexpr std::size_t ReadLimit = 1 << 20;

// Ways 0, 1 and 2 read blocks, text lines and pairs of a 32-bit integer and a float. Each turn
// either adds to total or leaves the loop, so an entry that never reports its end still stops at
// the limit.
void ReadEntry(ZipContainer& container, int way)
{
    std::size_t total = 0;
    if (way == 0) {
        wxInputStream* in = container.GetInputStream();
        char buffer[4096];
        while (!container.Eof() && total < ReadLimit) {
            in->Read(buffer, sizeof buffer);
            // A read that gives nothing before the end would leave total where it is, and the loop
            // would turn forever without this exit.
            if (in->LastRead() == 0 && !container.Eof())
                break;
            total += in->LastRead();
        }
    } else if (way == 1) {
        wxTextInputStream* text = container.GetTextInputStream();
        // The 1 added for each line makes blank lines count; without it a long run of them would
        // not bring total nearer the limit.
        while (!container.Eof() && total < ReadLimit)
            total += text->ReadLine().length() + 1;
    } else {
        wxDataInputStream* data = container.GetDataInputStream();
        while (!container.Eof() && total < ReadLimit) {
            data->Read32();
            data->ReadFloat();
            // Added whatever the stream could deliver, which caps the loop at 1048576 / 8 = 131072
            // turns.
            total += 8;
        }
    }
}

}  // namespace

void RunOneContainerInput(const uint8_t* data, size_t size, const std::string& scratchFile)
{
    if (size == 0)
        return;
    ZipContainer container(PackageKeys::Defaults());
    try {
        if (data[0] % 2 == 0) {
            {
                // The inner block closes the stream, so the bytes are on disk before Open reads
                // the file.
                std::ofstream out(scratchFile, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
            }
            // Each byte becomes one wide character, which is right only for a plain ASCII path.
            container.Open(std::wstring(scratchFile.begin(), scratchFile.end()));
        } else {
            container.OpenDeciphered(std::vector<unsigned char>(data + 1, data + size));
        }
    } catch (const Plugins::exception&) {
        return;
    } catch (const Exception&) {
        return;
    }
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass starts one way further on: three entries are read in ways 0, 1, 2 and
        // then 1, 2, 0, so an entry meets two different readers.
        int way = pass;
        try {
            for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
                container.GetEntrySize();
                ReadEntry(container, way);
                way = (way + 1) % 3;
            }
        } catch (const Exception&) {
            // A damaged list of entries ends the pass, told.
        }
        container.Rewind();
    }
}

std::vector<std::string> ContainerSeeds(const std::string& scratchFile)
{
    const std::wstring path(scratchFile.begin(), scratchFile.end());
    ZipContainer writer(PackageKeys::Defaults());
    writer.Create(path);
    // The line ends are mixed on purpose for the text reader: CR LF, a lone CR and a lone LF.
    const std::string text = "<manifest version=\"1.0.8.6\"><name>n</name></manifest>\r\nline two\rline three\n";
    writer.PutNextEntry(L"manifest.xml")->Write(text.data(), text.size());
    writer.SetEntryFolder(L"motion");
    // The length is spelled out because the literal holds zero bytes; without it the string would
    // end after its first byte.
    const std::string motion("\2\0\0\0\0\0\0\x3f\0\0\x80\x3f", 12);
    writer.PutNextEntry(L"listrotate.htbin")->Write(motion.data(), motion.size());
    writer.SetEntryFolder(L"visual");
    const std::string picture(3000, 'z');
    writer.PutNextEntry(L"a/pic.png")->Write(picture.data(), picture.size());
    writer.Save();

    std::string file;
    {
        std::ifstream in(scratchFile, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The archive itself, deciphered as the container does it.
    std::vector<unsigned char> archive;
    {
        const PackageKeys keys = PackageKeys::Defaults();
        unsigned char key[32];
        Plugins::DeriveKey(keys.Constant(), PackageKeys::ConstantLength,
                           reinterpret_cast<const unsigned char*>(file.data()) + 4, 16, key);
        Plugins::CRijndael cipher;
        cipher.SetKey(key, key, 32, 16);
        cipher.Decrypt(reinterpret_cast<const unsigned char*>(file.data()), archive, file.size(),
                       Plugins::CRijndael::CBC, 4);
    }
    // The leading byte is the selector of RunOneContainerInput: 0 is even and sends the rest
    // through Open, 1 is odd and sends it through OpenDeciphered.
    return {std::string(1, '\0') + file, std::string(1, '\1') + std::string(archive.begin(), archive.end())};
}

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
