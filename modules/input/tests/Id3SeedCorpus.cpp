/*
 * Builds a list of small tagged files as byte strings. Tags put together by hand come first, each
 * joined to the same filler audio, followed by files that id3lib and FFmpeg's muxer write to one
 * scratch path, from which they are read back. That path is filled with plain audio again before
 * each id3lib write, so that every such seed carries only its own tag. The first tool that fails
 * ends the whole build with an exception.
 */
#include "Id3SeedCorpus.h"

#include "TestMedia.h"

#include <id3/globals.h>

#include <algorithm>
#include <stdexcept>

namespace sonvia::input::test {

namespace {

std::string FileBytes(const std::string& path)
{
    const std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The writers return their error as text, and an empty string means success.
void Check(const std::string& error)
{
    if (!error.empty())
        throw std::runtime_error("cannot make a seed: " + error);
}

}  // namespace

std::vector<std::string> Id3SeedCorpus(const ScratchFolder& scratch)
{
    // A run of 0x55 cannot pass for an MPEG frame sync, which starts with 0xFF.
    const std::string audio(400, '\x55');
    // The literal is split because the A would otherwise continue the hex escape, and the length
    // is given because the text contains zeros: a byte order mark and two characters make 6 bytes.
    const std::string utf16 = std::string("\xff\xfe" "A\0r\0", 6);
    std::vector<std::string> seeds = {
        RawId3Tag({{"TIT2", 0, "Title"}, {"TPE1", 1, utf16}, {"COMM", 3, "C\xc3\xa9"}}) + audio,
        RawId3Tag({{"TT2", 3, "Caf\xc3\xa9"}, {"COM", 1, std::string("\xff\xfe" "x\0", 4)}}, 2) + audio,
        RawId3Tag({{"TALB", 2, std::string("\0A\0B", 4)}, {"TRCK", 0, "3/12"}, {"TYER", 3, "2006"}}) + audio,
        // Version 2.4: frames unsynchronised, with a data length, grouped,
        // compressed; the whole tag unsynchronised; an extended header; long
        // frames with synchsafe and with plain sizes.
        RawId3Tag({{"TIT2", 0, "\xff\xe9t\xff", 0x02}, {"TPE1", 1, utf16, 0x03}, {"TALB", 3, "Caf\xc3\xa9", 0x41},
                   {"TDRC", 0, "1987-11-02T20:15"}, {"TCOM", 0, std::string("\0\0\0\x05x\x9c", 6), 0x09},
                   {"COMM", 2, std::string("\0C", 2)}},
                  4) +
            audio,
        RawId3Tag({{"TIT2", 0, "\xff\xe0\xff"}, {"TRCK", 3, "3/12"}, {"TYER", 0, "1999"}}, 4, 0xC0) + audio,
        RawId3Tag({{"TIT2", 0, std::string(300, 't')}, {"TPE1", 0, "Artist"}}, 4) + audio,
        RawId3Tag({{"TIT2", 0, std::string(300, 't')}, {"TPE1", 0, "Artist"}}, 4, 0, true) + audio,
    };
    // Unsynchronised, with an extended header.
    std::string unsynchronised = RawId3Tag({{"TIT2", 3, "\xff\xe0\xff"}, {"TCOM", 0, "\xff\x00Z"}});
    // Byte 5 of the tag header holds the flags: 0x80 for unsynchronisation, 0x40 for an extended
    // header.
    unsynchronised[5] = static_cast<char>(0xC0);
    seeds.push_back(unsynchronised + audio);
    // Lyrics3 tags of both versions in front of an ID3v1 tag.
    std::string v1(128, '\0');
    // An ID3v1 tag is the last 128 bytes of a file. Replacing 8 bytes with 8 keeps that length.
    v1.replace(0, 8, "TAGTitle");
    seeds.push_back(audio + "LYRICSBEGINSome words.LYRICSEND" + v1);
    // Each field is a three-letter name, a five-digit length and that many characters.
    const std::string fields = "IND00002" "10" "LYR00005" "hello" "ETT00005" "Title";
    // The size counts the 11 characters of LYRICSBEGIN as well as the fields: 11 + 36 = 47,
    // written with six digits as 000047.
    const std::string size = std::to_string(11 + fields.size());
    seeds.push_back(audio + "LYRICSBEGIN" + fields + std::string(6 - size.size(), '0') + size + "LYRICS200" + v1);
    const std::string path = scratch.Path("seed.mp3");
    for (Id3Kind kind : {Id3Kind::kV2, Id3Kind::kV1}) {
        WriteText(path, audio);
        Check(WriteId3WithId3lib(path, {{ID3FID_TITLE, "Title"}, {ID3FID_COMMENT, "Comment"}, {ID3FID_YEAR, "1999"}},
                                 kind));
        seeds.push_back(FileBytes(path));
    }
    WriteText(path, audio);
    // The artist fills the 30 bytes of its ID3v1 field exactly, 26 + 2 + 2, and ends with the
    // first two bytes of a three-byte UTF-8 character, as when a writer cuts a longer name.
    Check(WriteId3WithId3lib(path, {{ID3FID_TITLE, "Caf\xc3\xa9"}, {ID3FID_LEADARTIST, std::string(26, 'a') + "\xc3\xa9\xe2\x82"}},
                             Id3Kind::kV1));
    seeds.push_back(FileBytes(path));
    // What FFmpeg's muxer writes by default, with the first of its audio.
    Check(WriteMp3(path, std::vector<float>(2 * 4410, 0.0f), 2, 44100,
                   {{"title", "Caf\xc3\xa9"}, {"artist", "Artist"}, {"date", "2006-05-01"}, {"track", "3/12"}}, 4));
    const std::string encoded = FileBytes(path);
    // Keeps the seed small, as the damage is meant for the tag and not for the audio behind it.
    seeds.push_back(encoded.substr(0, std::min<size_t>(encoded.size(), 1200)));
    return seeds;
}

}  // namespace sonvia::input::test
