#include "CId3TagReader.h"

#include "FileSystemPath.h"
#include "Id3Text.h"
#include "Id3v2Tag.h"
#include "TextConversions.h"

#include <id3/field.h>
#include <id3/tag.h>
#include <id3/writer.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

struct FrameKind {
    ID3_FrameID id;
    const char* id3v24;
    const char* id3v23;
    const char* id3v22;
};

static_assert(ID3FID_ALBUM == 29 && ID3FID_LEADARTIST == 61 && ID3FID_COMMENT == 4 && ID3FID_COMPOSER == 31 &&
                  ID3FID_TITLE == 47 && ID3FID_TRACKNUM == 68 && ID3FID_YEAR == 80,
              "id3lib's frame ids");

// Collects what id3lib renders of one field.
class StringWriter : public ID3_Writer {
public:
    void close() override {}
    void flush() override {}
    pos_type getCur() override { return static_cast<pos_type>(mBytes.size()); }
    size_type writeChars(const char_type buffer[], size_type length) override
    {
        mBytes.append(reinterpret_cast<const char*>(buffer), length);
        return length;
    }
    const std::string& Bytes() const { return mBytes; }

private:
    std::string mBytes;
};

// The stored text of the frame's text field and the encoding it is in.
std::string FieldBytes(const ID3_Frame& frame, const FrameKind& kind, const std::string& rawTag, int& encoding)
{
    ID3_Field* textField = frame.GetField(ID3FN_TEXT);
    const ID3_Field* encodingField = frame.GetField(ID3FN_TEXTENC);
    if (textField == nullptr)
        return {};
    if (encodingField != nullptr && encodingField->Get() == ID3TE_UTF8) {
        // id3lib keeps UTF-8 text but neither hands it out nor renders it
        // whole, and parses a UTF-8 comment's description wrongly.
        sonvia::input::Id3RawText raw;
        if (!sonvia::input::FindId3RawText(rawTag, kind.id3v23, kind.id3v22, kind.id == ID3FID_COMMENT, raw) ||
            raw.encoding != ID3TE_UTF8)
            return {};
        encoding = ID3TE_UTF8;
        return raw.bytes;
    }
    switch (textField->GetEncoding()) {
    case ID3TE_ISO8859_1: {
        char buffer[sonvia::input::kId3MaxCharacters + 1] = {};
        const size_t read = textField->Get(buffer, sonvia::input::kId3MaxCharacters);
        encoding = ID3TE_ISO8859_1;
        return std::string(buffer, read);
    }
    case ID3TE_UTF16:
    case ID3TE_UTF16BE: {
        // id3lib renders UTF-16 as a little-endian mark and code units.
        StringWriter writer;
        textField->Render(writer);
        encoding = ID3TE_UTF16;
        return writer.Bytes();
    }
    default:
        return {};
    }
}

using KeyTable = std::map<std::wstring, FrameKind>;

// A frame without text gives no title, and an empty value otherwise.
void Append(const std::wstring& key, const std::wstring& value, std::vector<std::wstring>& list)
{
    if (value.empty() && key == L"NAME")
        return;
    list.push_back(key);
    list.push_back(value);
}

// A recording time ("2006-05-01T20:15") stands for its year.
std::wstring YearOf(const std::wstring& time)
{
    const bool year = time.size() >= 4 && std::all_of(time.begin(), time.begin() + 4, [](wchar_t c) {
                          return c >= L'0' && c <= L'9';
                      });
    if (year && (time.size() == 4 || time[4] == L'-' || time[4] == L'T'))
        return time.substr(0, 4);
    return time;
}

// Version 2.4 frames, which id3lib does not read: through our own reader.
void ReadId3v24Tag(const KeyTable& keys, const std::string& rawTag, std::vector<std::wstring>& list)
{
    for (const auto& [key, kind] : keys) {
        const bool comment = kind.id == ID3FID_COMMENT;
        sonvia::input::Id3RawText raw;
        // Some writers keep the year frame of version 2.3.
        if (!sonvia::input::FindId3RawText(rawTag, kind.id3v24, kind.id3v22, comment, raw) &&
            (std::strcmp(kind.id3v24, kind.id3v23) == 0 ||
             !sonvia::input::FindId3RawText(rawTag, kind.id3v23, kind.id3v22, comment, raw)))
            continue;
        const std::wstring text = sonvia::input::DecodeId3Text(raw.encoding, raw.bytes);
        Append(key, kind.id == ID3FID_YEAR ? YearOf(text) : text, list);
    }
}

}  // namespace

void CId3TagReader::GetTags(const std::wstring& file, std::vector<std::wstring>& list)
{
    const KeyTable keys = {
        {L"ALBUM", {ID3FID_ALBUM, "TALB", "TALB", "TAL"}},
        {L"ARTIST", {ID3FID_LEADARTIST, "TPE1", "TPE1", "TP1"}},
        {L"COMMENT", {ID3FID_COMMENT, "COMM", "COMM", "COM"}},
        {L"COMPOSER", {ID3FID_COMPOSER, "TCOM", "TCOM", "TCM"}},
        {L"NAME", {ID3FID_TITLE, "TIT2", "TIT2", "TT2"}},
        {L"TRACK_NUMBER", {ID3FID_TRACKNUM, "TRCK", "TRCK", "TRK"}},
        {L"YEAR", {ID3FID_YEAR, "TDRC", "TYER", "TYE"}},
    };
    const std::string path = sonvia::PathBytes(file);
    const std::vector<std::string> rawTags = sonvia::input::ReadId3v2Tags(path);
    const std::string rawTag = rawTags.empty() ? std::string() : rawTags.front();
    const bool wellFormed = rawTags.size() == 1 && sonvia::input::IsWellFormedId3v2Tag(rawTag);
    if (wellFormed && rawTag[3] == 4) {
        ReadId3v24Tag(keys, rawTag, list);
        return;
    }
    // id3lib is given only one well-formed ID3v2 tag of a version whose frames
    // it reads (2.2 or 2.3): it crashes on some damaged ones. Otherwise the
    // tags at the end of the file are still read.
    const bool readable = wellFormed && (rawTag[3] == 2 || rawTag[3] == 3);
    ID3_Tag tag;
    if (!readable || tag.Link(path.c_str(), static_cast<flags_t>(ID3TT_ID3V2)) == 0) {
        tag.Clear();
        tag.Link(path.c_str(), static_cast<flags_t>(rawTags.empty() || readable ? 0xffff : ID3TT_APPENDED));
    }
    // ID3v1 and Lyrics3 text names no encoding.
    const bool appended = !tag.HasV2Tag();
    for (const auto& [key, kind] : keys) {
        const ID3_Frame* frame = tag.Find(kind.id);
        if (frame == nullptr)
            continue;
        int encoding = ID3TE_NONE;
        const std::string bytes = FieldBytes(*frame, kind, rawTag, encoding);
        Append(key,
               appended && encoding == ID3TE_ISO8859_1 ? sonvia::input::DecodeId3v1Text(bytes)
                                                       : sonvia::input::DecodeId3Text(encoding, bytes),
               list);
    }
}

std::wstring CId3TagReader::GetGenre(const std::wstring& text)
{
    const size_t open = text.find(L'(');
    const size_t close = text.find(L')');
    if (open == std::wstring::npos || close == std::wstring::npos || close <= open + 1 || close - open > 4)
        return text;
    int number = 0;
    for (size_t i = open + 1; i < close; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return text;
        number = number * 10 + (text[i] - L'0');
    }
    if (number >= ID3_NR_OF_V1_GENRES)
        return text;
    const char* name = ID3_v1_genre_description[number];
    return toWideString(name, -1);
}
