// The whole package fuzzer's seeds, and cut and bit-flipped copies of them,
// through its target as the fuzzer runs them (a broken rule aborts): what the
// check passes loads whole, what it refuses leaves nothing.
#include "FuzzOneWholePackage.h"
#include "TempFolder.h"

#include "helpers/Utf8Text.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

TEST(WholePackageFuzzCorpusTest, WhatTheCheckPassesLoadsWholeAndWhatItRefusesLeavesNothing)
{
    TempFolder folder;
    const auto seeds = Sonvia::IO::Fuzz::WholePackageSeeds();
    ASSERT_EQ(13u, seeds.size());
    Sonvia::IO::Fuzz::WholePackageTarget target(folder.Path());

    // Each seed as it is: the whole one and the one with its room out of
    // range pass, every damaged one is refused for what is wrong with it.
    const std::map<std::string, std::wstring> refusals = {
        {"whole", L""},
        {"far-room", L""},
        {"no-manifest-text", L"its manifest is no XML document"},
        {"cut-manifest", L"its manifest is no XML document"},
        {"wrong-root", L"its manifest is no Echoverse manifest (its root is not <manifest>)"},
        {"short-motion", L"its entry \"motion/listtrans.xybin\" holds no whole motion"},
        {"manifest-crc", L"its manifest cannot be read whole"},
        {"motion-not-inflating", L"its entry \"motion/listrotate.htbin\" holds no whole motion"},
        {"damaged-list", L"the archive's list of entries is damaged"},
        {"climbing-visual", L"its entry \"visual/../../out.txt\" names no place inside the visual folder"},
        {"visual-file-and-folder", L"its entry \"visual/a\" is a file where the package has a folder"},
        {"unknown-motion", L"it holds \"motion/other.bin\", which is no part of an Echoverse"},
        {"names-disagree", L"its entry \"motion/lis\u00eftrans.xybin\" is damaged"},
    };
    for (const auto& [name, archive] : seeds) {
        target.Run(reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
        const auto expected = refusals.find(name);
        if (expected == refusals.end())
            continue;
        if (expected->second.empty())
            EXPECT_EQ(L"", target.LastRefusal()) << name;
        else
            EXPECT_EQ(0u, target.LastRefusal().find(expected->second))
                << name << ": " << Sonvia::Helpers::ToUtf8(target.LastRefusal());
    }

    std::mt19937 random(71);
    for (const auto& [name, archive] : seeds) {
        for (std::size_t cut = 0; cut < archive.size(); cut += 1 + archive.size() / 16) {
            const std::string input = archive.substr(0, cut);
            target.Run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
        for (int variant = 0; variant < 40; ++variant) {
            std::string copy = archive;
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                copy[random() % copy.size()] ^= static_cast<char>(1 + random() % 255);
            target.Run(reinterpret_cast<const uint8_t*>(copy.data()), copy.size());
        }
    }
}
