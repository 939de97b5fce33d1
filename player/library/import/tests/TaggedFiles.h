#pragma once

// Audio files for the importers, made at test time: one short MP3 encoded
// once (FFmpeg), copied under each name with an ID3v2 tag written by id3lib;
// WAV files with libsndfile; files that only look like audio.
#include <string>

namespace Sonvia::Testing
{

struct Tags
{
    std::string title;
    std::string artist;
    std::string album;
    std::string track;
    std::string year;
};

class TaggedFiles
{
public:
    // template: where the one encoded MP3 is kept.
    explicit TaggedFiles(const std::string& templatePath);

    // Creates the folders on the way.
    void WriteMp3(const std::string& path, const Tags& tags) const;
    void WriteUntaggedMp3(const std::string& path) const;
    void WriteWav(const std::string& path) const;
    // Bytes that no decoder takes.
    static void WriteJunk(const std::string& path, const std::string& text);
    static void MakeFolders(const std::string& path);

private:
    std::string mTemplate;
};

} // namespace Sonvia::Testing
