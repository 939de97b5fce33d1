// Package documents and motion entries, whole and damaged, through the
// readers as the manifest fuzzer runs them.
#include "FuzzOneDocument.h"

#include <gtest/gtest.h>

#include <string>

TEST(DocumentFuzzCorpusTest, DamagedDocumentsAndEntriesNeitherCrashNorHang)
{
    // The index of a document is also the number of the target that reads it, so the order
    // matters; target 3 takes the binary entries instead.
    const std::string documents[] = {
        "<manifest version=\"1.0.8.6\"><name>n</name><roomValue>3x</roomValue><songs><song><fileName>f</fileName>"
        "</song></songs><components><component>c</component></components></manifest>",
        "<MovieKeys><MovieKey><FileName>a.xml</FileName><Time>99999999999999</Time></MovieKey><X/></MovieKeys>",
        "<PackageManifest version=\"1\" name=\"n\" id=\"{0123}\"><Playlist/></PackageManifest>",
    };
    // The lengths are given because the bytes hold zeros, at which a string made from the bare
    // literal would end.
    const std::string entries[] = {
        std::string("\2\0\0\0\0\0\x80\x3f\0\0\0\x40", 12),
        std::string("\xff\xff\xff\x7f\0\0\x80\x3f", 8),
        std::string("\1\0\0\0", 4),
        std::string("\3\0", 2),
    };
    for (int target = 0; target < 4; ++target) {
        const auto& inputs = target < 3 ? std::vector<std::string>{documents[target]}
                                        : std::vector<std::string>(std::begin(entries), std::end(entries));
        // The step is 1 plus a sixteenth of the size: a 12-byte entry is cut at each length from 0
        // to 12, while a long text still gets at most 16 cuts.
        for (const std::string& whole : inputs)
            for (std::size_t cut = 0; cut <= whole.size(); cut += 1 + whole.size() / 16)
                for (char name = 0; name < 5; ++name) {
                    // The target and name bytes lead, so a cut of 0 still gives an input of two
                    // bytes.
                    const std::string input = std::string(1, static_cast<char>(target)) + name + whole.substr(0, cut);
                    Sonvia::IO::Fuzz::RunOneDocumentInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
                }
    }
}
