#pragma once

#include <string>
#include <vector>

// Appends the ID3 tag of an MPEG audio file to a metadata list (key, value,
// key, value ...), through id3lib. Keeps no state between calls.
class CId3TagReader {
public:
    void GetTags(const std::wstring& file, std::vector<std::wstring>& list);
    // "(n)" names ID3v1 genre n; any other text is returned as it is.
    std::wstring GetGenre(const std::wstring& text);
};
