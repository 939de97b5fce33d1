#pragma once

#include <string>
#include <vector>

// The ID3v2 tag at the start of a file, read byte by byte: its structure is
// checked before id3lib parses it (id3lib crashes on some damaged tags, a
// compressed or grouped frame of a wrong size among them), text that id3lib
// keeps but does not hand out (UTF-8) is read from it directly, and so are
// version 2.4 tags, whose frames id3lib does not read. Every size is checked
// against the bytes that are there.
namespace sonvia::input {

// The tags at the start of the file, each from its "ID3" header on, as far as
// the file holds it, and every tag that directly follows another (id3lib
// goes on reading those). None when the file does not start with one.
std::vector<std::string> ReadId3v2Tags(const std::string& path);

// A tag of version 2.2, 2.3 or 2.4 that the file holds whole, with defined
// flags only, an extended header and frames that fit, frame ids of capital
// letters and digits, and before 2.4 no compressed, encrypted or grouped
// frame. Version 2.4 frame sizes are synchsafe, or plain where only plain
// sizes fit (as some writers have them).
bool IsWellFormedId3v2Tag(const std::string& tag);

struct Id3RawText {
    int encoding = -1;
    std::string bytes;  // the text field; for a comment, after its language and description
};

// The text of the first frame with the id (as versions 2.3 and 2.4 name it,
// or id3v22 in a version 2.2 tag); in version 2.4 with its unsynchronisation
// undone. False when there is none or it is compressed or encrypted.
bool FindId3RawText(const std::string& tag, const char* id, const char* id3v22, bool comment, Id3RawText& out);

}  // namespace sonvia::input
