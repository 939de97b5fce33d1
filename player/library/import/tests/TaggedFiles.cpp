/*
 * Makes small audio files for import tests. The constructor encodes one MP3, and each later MP3 is
 * a copy of it, tagged if asked, so encoding is paid for only once per object. The template must
 * therefore stay in place while MP3s are written; WAV and junk files do not use it.
 */
#include "TaggedFiles.h"

#include "TestMedia.h"

#include <id3/tag.h>

#include <filesystem>
#include <stdexcept>

namespace Sonvia::Testing
{

namespace test = sonvia::input::test;

TaggedFiles::TaggedFiles(const std::string& templatePath) : mTemplate(templatePath)
{
    MakeFolders(mTemplate);
    const std::string error = test::WriteMp3(mTemplate, test::MakeSignal(4410, 2), 2, 44100);
    if (!error.empty())
        throw std::runtime_error("the template MP3 was not written: " + error);
}

void TaggedFiles::MakeFolders(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
}

void TaggedFiles::WriteUntaggedMp3(const std::string& path) const
{
    MakeFolders(path);
    // Overwriting lets a test write the same path again; copy_file would otherwise fail on an
    // existing file.
    std::filesystem::copy_file(mTemplate, path, std::filesystem::copy_options::overwrite_existing);
}

void TaggedFiles::WriteMp3(const std::string& path, const Tags& tags) const
{
    // Starting from a fresh copy means no tag from an earlier write remains.
    WriteUntaggedMp3(path);
    test::Id3Frames frames;
    const std::pair<ID3_FrameID, const std::string*> fields[] = {
        {ID3FID_TITLE, &tags.title}, {ID3FID_LEADARTIST, &tags.artist}, {ID3FID_ALBUM, &tags.album},
        {ID3FID_TRACKNUM, &tags.track}, {ID3FID_YEAR, &tags.year}};
    for (const auto& [id, text] : fields)
    {
        // An empty field gets no frame at all, so Tags with only a title gives a file with no
        // artist frame.
        if (!text->empty())
            frames.emplace_back(static_cast<int>(id), *text);
    }
    const std::string error = test::WriteId3WithId3lib(path, frames, test::Id3Kind::kV2);
    if (!error.empty())
        throw std::runtime_error(path + ": " + error);
}

void TaggedFiles::WriteWav(const std::string& path) const
{
    MakeFolders(path);
    const std::string error = test::WriteWav(path, test::MakeSignal(4410, 2), 2, 44100);
    if (!error.empty())
        throw std::runtime_error(path + ": " + error);
}

void TaggedFiles::WriteJunk(const std::string& path, const std::string& text)
{
    MakeFolders(path);
    test::WriteText(path, text);
}

} // namespace Sonvia::Testing
