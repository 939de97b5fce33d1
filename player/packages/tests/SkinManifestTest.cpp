/*
 * Pins down how a manifest turns into XML text and back. Write and Read go through
 * SerializationHelper, while ToXmlText prints what ToXml puts into a TinyXML document, so the two
 * ways of writing can be told apart. The tests compare whole texts where the exact form matters,
 * and otherwise write a manifest, read it back and look at its fields. Bad input is expected to
 * give defaults, not an error, and those defaults take the room and intensity from the engine,
 * which FakeEngine stands for.
 */
#include "FakeEngine.h"
#include "ManifestNames.h"
#include "SkinManifest.h"
#include "serialization/SerializationHelper.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sstream>

using Sonvia::SerializationHelper;
using Sonvia::IO::SkinManifest;
using Sonvia::IO::Song;
namespace Names = Sonvia::IO::ManifestNames;

namespace {

std::wstring Write(SkinManifest& manifest)
{
    std::wstring text;
    SerializationHelper().SaveToString(text, manifest);
    return text;
}

// The outcome of the load is not looked at: a text that cannot be used leaves the manifest as its
// constructor made it, and that is what the caller gets.
SkinManifest Read(const std::wstring& text)
{
    SkinManifest manifest;
    SerializationHelper().LoadFromString(text, manifest);
    return manifest;
}

// Goes round SerializationHelper, so the text holds only what ToXml itself adds to the document.
std::string ToXmlText(SkinManifest& manifest)
{
    TiXmlDocument document;
    manifest.ToXml(&document);
    std::ostringstream out;
    out << document;
    return out.str();
}

}  // namespace

// The locks, containsVideo, room and intensity are fields, yet they are written among the
// properties in one sorted run: audioLock, author, containsVideo and so on up to visualLock. A
// song's values are sorted too, so artist precedes fileName although it was set second. Markup
// characters are escaped, while the accented letter stays as it is.
TEST(SkinManifestTest, ASampleManifestIsOneLineInKeyOrder)
{
    SkinManifest manifest;
    manifest.properties[Names::Uuid] = L"4f1c2e3a-0b5d-4c6e-8f7a-9b0c1d2e3f4a";
    manifest.properties[Names::Name] = L"Night & <Day>";
    manifest.properties[Names::Author] = L"Ann \u00e9";
    manifest.motionLock = true;
    manifest.roomValue = 3;
    manifest.intensityValue = 5;
    Song song;
    song.values[Names::FileName] = L"/music/a.mp3";
    song.values[Names::Artist] = L"X";
    manifest.AddSong(song);
    manifest.AddComponent(L"0123456789abcdef0123456789abcdef0123");
    EXPECT_EQ(Write(manifest),
              L"<manifest version=\"1.0.8.6\"><audioLock>false</audioLock><author>Ann \u00e9</author>"
              L"<containsVideo>false</containsVideo><intensityValue>5</intensityValue><motionLock>true</motionLock>"
              L"<name>Night &amp; &lt;Day&gt;</name><roomValue>3</roomValue>"
              L"<uuid>4f1c2e3a-0b5d-4c6e-8f7a-9b0c1d2e3f4a</uuid><visualLock>false</visualLock>"
              L"<songs><song><artist>X</artist><fileName>/music/a.mp3</fileName></song></songs>"
              L"<components><component>0123456789abcdef0123456789abcdef0123</component></components></manifest>");
}

TEST(SkinManifestTest, AnEmptyManifestAndItsComputedProperties)
{
    SkinManifest empty;
    // ToXml alone writes no locks, room or intensity for an untouched manifest; Write does, as the
    // sample above shows. The songs and components elements are there even when empty.
    EXPECT_EQ(ToXmlText(empty), "<manifest version=\"1.0.8.6\"><songs /><components /></manifest>");

    SkinManifest manifest;
    manifest.audioLock = true;
    manifest.containsVideo = true;
    manifest.roomValue = 2;
    manifest.intensityValue = 7;
    const SkinManifest back = Read(Write(manifest));
    // Reading fills both places: the typed fields and the properties map, where the same values
    // stay as text.
    for (const wchar_t* key : {Names::AudioLock, Names::VisualLock, Names::MotionLock, Names::ContainsVideo,
                               Names::RoomValue, Names::IntensityValue})
        EXPECT_EQ(back.properties.count(key), 1u) << key;
    EXPECT_TRUE(back.audioLock);
    EXPECT_FALSE(back.visualLock);
    EXPECT_FALSE(back.motionLock);
    EXPECT_TRUE(back.containsVideo);
    EXPECT_EQ(back.roomValue, 2);
    EXPECT_EQ(back.intensityValue, 7);
    EXPECT_EQ(back.properties.at(Names::IntensityValue), L"7");
}

TEST(SkinManifestTest, AnEmptyPropertyIsWrittenEmptyAndGoneAfterReading)
{
    SkinManifest manifest;
    manifest.properties[Names::Description] = L"";
    manifest.properties[Names::Name] = L"n";
    const std::wstring text = Write(manifest);
    // An empty value is written as an element without text, and reading drops such elements. After
    // a round trip an empty property can therefore not be told from one that was never set.
    EXPECT_NE(text.find(L"<description />"), std::wstring::npos);
    const SkinManifest back = Read(text);
    EXPECT_EQ(back.properties.count(Names::Description), 0u);
    EXPECT_EQ(back.properties.at(Names::Name), L"n");
}

TEST(SkinManifestTest, PropertiesAreWrittenSortedWhateverTheOrderRead)
{
    SkinManifest manifest = Read(L"<manifest version=\"1.0.8.6\"><zeta>z</zeta><Alpha>A</Alpha><alpha>a</alpha>"
                                 L"<songs/><components/></manifest>");
    // The order is by character code, so "Alpha" comes before "alpha" and both before "zeta",
    // although zeta was read first.
    const std::wstring text = Write(manifest);
    const std::size_t upper = text.find(L"<Alpha>"), lower = text.find(L"<alpha>"), zeta = text.find(L"<zeta>");
    // One check is enough for all three positions. npos is the largest value, so a missing zeta
    // would let the last comparison pass, while a missing Alpha or alpha fails its own comparison.
    ASSERT_NE(zeta, std::wstring::npos);
    EXPECT_LT(upper, lower);
    EXPECT_LT(lower, zeta);
}

TEST(SkinManifestTest, AnOldVersionIsReadAndTheCurrentOneWritten)
{
    SkinManifest manifest = Read(L"<manifest version=\"0.9\"><name>old</name></manifest>");
    // The version read is only remembered: 0.9 comes back from GetReadVersion, but writing puts
    // the current version at the very start of the text. A manifest without a version attribute
    // counts as one of the current format.
    EXPECT_EQ(manifest.GetReadVersion().ToString(), L"0.9");
    EXPECT_EQ(Write(manifest).find(L"<manifest version=\"1.0.8.6\">"), 0u);
    EXPECT_EQ(Read(L"<manifest><name>x</name></manifest>").GetReadVersion(), SkinManifest::GetFormatVersion());
}

TEST(SkinManifestTest, SongsKeepOnlyChildrenWithText)
{
    const SkinManifest manifest = Read(L"<manifest version=\"1.0.8.6\"><songs><song><fileName>a.mp3</fileName>"
                                       L"<album/><artist>B</artist><genre></genre></song><item><trackTitle>T"
                                       L"</trackTitle></item></songs><components><component>c</component><component/>"
                                       L"</components></manifest>");
    // The second entry is an "item" element and still counts as a song, so the element's name does
    // not matter here. The empty album, genre and component leave nothing behind. The count must
    // hold before the songs are fetched by index.
    ASSERT_EQ(manifest.GetSongCount(), 2);
    EXPECT_EQ(manifest.GetSong(0).values, (Song::Values{{L"artist", L"B"}, {L"fileName", L"a.mp3"}}));
    EXPECT_EQ(manifest.GetSong(1).values, (Song::Values{{L"trackTitle", L"T"}}));
    EXPECT_EQ(manifest.GetComponents(), std::vector<std::wstring>{L"c"});
}

TEST(SkinManifestTest, ADamagedTextReadsAsConstructedWithTheEnginesRoom)
{
    // The engine must hold its values before Read constructs a manifest, because the constructor's
    // room and intensity come from it.
    FakeEngine engine;
    engine.room = 3;
    engine.intensity = 6;
    // The third text breaks off inside the name and the fourth is well formed with another root
    // element. Neither may leave a partly filled manifest, so the name is absent in both.
    for (const wchar_t* text : {L"", L"not xml", L"<manifest version=\"1.0\"><name>cut", L"<other><name>x</name></other>"}) {
        const SkinManifest manifest = Read(text);
        EXPECT_EQ(manifest.GetSongCount(), 0) << text;
        EXPECT_EQ(manifest.properties.count(Names::Name), 0u) << text;
        EXPECT_FALSE(manifest.audioLock || manifest.visualLock || manifest.motionLock || manifest.containsVideo);
        EXPECT_EQ(manifest.roomValue, 3);
        EXPECT_EQ(manifest.intensityValue, 6);
        EXPECT_EQ(manifest.GetReadVersion(), SkinManifest::GetFormatVersion());
    }
}

TEST(SkinManifestTest, IntegersReadAsFarAsTheirDigitsGo)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "12abc" gives 12 and "abc" gives 0. A number too large for an int stops at the largest one,
    // 2147483647.
    const struct {
        const wchar_t* text;
        int value;
    } cases[] = {{L"12", 12}, {L"12abc", 12}, {L"-4", -4}, {L"abc", 0}, {L" 7", 7}, {L"99999999999", 2147483647}};
    for (const auto& c : cases) {
        const SkinManifest manifest =
            Read(std::wstring(L"<manifest version=\"1.0.8.6\"><roomValue>") + c.text + L"</roomValue></manifest>");
        EXPECT_EQ(manifest.roomValue, c.value) << c.text;
    }
}
