#include "FuzzOneTag.h"

#include "CId3TagReader.h"
#include "FileSystemPath.h"
#include "Id3v2Tag.h"

#include <fstream>
#include <vector>

namespace sonvia::input::fuzz {

void RunOneTagInput(const uint8_t* data, size_t size, const std::string& scratchFile)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream file(scratchFile, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    CId3TagReader reader;
    std::vector<std::wstring> list;
    reader.GetTags(sonvia::PathText(scratchFile), list);
    for (const std::wstring& text : list)
        reader.GetGenre(text);

    const char* const ids[][2] = {{"TALB", "TAL"}, {"TPE1", "TP1"}, {"COMM", "COM"}, {"TCOM", "TCM"},
                                  {"TIT2", "TT2"}, {"TRCK", "TRK"}, {"TYER", "TYE"}, {"TDRC", "TYE"}};
    IsWellFormedId3v2Tag(bytes);
    for (const auto& id : ids) {
        Id3RawText raw;
        FindId3RawText(bytes, id[0], id[1], std::string(id[0]) == "COMM", raw);
    }
}

}  // namespace sonvia::input::fuzz
