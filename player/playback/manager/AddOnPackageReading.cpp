/*
 * Reads an add-on package against the playlist that came with it. The constructor gathers the
 * names of the songs and Echoverses the playlist asks for, or the reason it cannot be installed;
 * Read then walks the archive once, hands each entry so named to the caller's function and finally
 * looks for missing songs. An Echoverse goes through ReadEchoverse first, which checks a copy of
 * it before the caller sees its data. Results are texts: an empty one means success, any other is
 * the reason for refusing.
 */
#include "manager/AddOnPackageReading.h"

#include "FileSystemPath.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "manager/PackageNames.h"
#include "manager/UnnamedFile.h"
#include "model/Playlist.h"

#include "ZipContainer.h"

#include <wx/stream.h>

#include <climits>
#include <memory>
#include <utility>

namespace Sonvia::Services {
namespace {

constexpr std::size_t PieceSize = 256u << 10;

std::wstring Quoted(const std::wstring& name)
{
    return L"\"" + Helpers::LogLine(name) + L"\"";
}

// Whole megabytes are given as MB and the rest as KB, rounded down: 3145728 gives "3 MB", 65536
// gives "64 KB".
std::wstring Size(std::uint64_t bytes)
{
    return bytes % (1u << 20) == 0 ? std::to_wstring(bytes >> 20) + L" MB" : std::to_wstring(bytes >> 10) + L" KB";
}

// A name no file of this system can have: with what is no character, or
// longer than a file name may be as the bytes it is written with.
bool IsUnusable(const std::wstring& name)
{
    std::string checked;
    return !Helpers::TryToUtf8(name, checked) || sonvia::PathBytes(name).size() > NAME_MAX;
}

}  // namespace

AddOnPackageReading::AddOnPackageReading(Playlist& playlist, const std::wstring& folderName,
                                         EchoverseCheck checkEchoverse, std::wstring copyFolder)
    : mFolderName(folderName), mCheckEchoverse(std::move(checkEchoverse)), mCopyFolder(std::move(copyFolder))
{
    // Only the first refusal is kept, as the tests on mRefusedItem see to. A song at a web address
    // is neither refused nor collected, so the archive need not hold it.
    for (PlaylistItem& item : playlist.GetEntries()) {
        const std::wstring& song = item.GetSongFile();
        const std::wstring& skin = item.GetSkinLocation();
        const bool webSong = PackageNames::IsWebAddress(song);
        // Such an entry could not be installed whole: a song or an Echoverse would be left without it.
        if (mRefusedItem.empty() && !song.empty() && !webSong && !PackageNames::IsSingleName(song))
            mRefusedItem = L"its playlist names the song " + Quoted(song) + L", which is no plain file name";
        if (mRefusedItem.empty() && !skin.empty() && !PackageNames::IsSingleName(skin))
            mRefusedItem = L"its playlist names the Echoverse " + Quoted(skin) + L", which is no plain file name";
        if (PackageNames::IsSingleName(song) && !webSong)
            mSongs.insert(song);
        // Kept without its extension, as Read compares the archive's entries, so the two
        // extensions need not agree.
        if (PackageNames::IsSingleName(skin))
            mEchoverses.insert(FileNameParts::Split(skin).name);
    }
}

std::wstring AddOnPackageReading::Read(IO::ZipContainer& container, std::uint64_t limit, const EntryUse& use) const
{
    if (!mRefusedItem.empty())
        return mRefusedItem;
    if (IsUnusable(mFolderName))
        return L"its name cannot be the name of a folder";
    for (const std::wstring& song : mSongs) {
        if (IsUnusable(song))
            return L"the name of its song " + Quoted(song) + L" cannot be the name of a file";
    }
    for (const std::wstring& echoverse : mEchoverses) {
        // Tested with the ending EchoverseTargets adds, since those four characters count towards
        // the longest file name too.
        if (IsUnusable(echoverse + L".sns"))
            return L"the name of its Echoverse " + Quoted(echoverse) + L" cannot be the name of a file";
    }
    std::set<std::wstring> found;
    // An empty name ends the walk. The caller's function runs during it, so when a later entry is
    // refused, earlier ones have already been handed over and undoing them is left to the caller.
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
        if (!PackageNames::IsSingleName(name))
            continue;
        const bool echoverse = PackageNames::IsSkinEntry(name);
        const bool named = echoverse ? mEchoverses.count(FileNameParts::Split(name).name) != 0
                                     : mSongs.count(name) != 0;
        // Anything else would be unpacked for nothing.
        if (!named)
            continue;
        wxInputStream& data = *container.GetInputStream();
        // The entry stream ends with an error at any byte beyond the size
        // the archive gives, so that size bounds what is written.
        const wxFileOffset size = data.GetLength();
        // A negative length, one the stream cannot tell, is refused with the same text. An entry
        // of exactly the limit passes.
        if (size < 0 || static_cast<std::uint64_t>(size) > limit)
            return Quoted(name) + L" is larger than " + Size(limit);
        if (echoverse) {
            const std::wstring wrong = ReadEchoverse(name, data, use);
            if (!wrong.empty())
                return wrong;
            continue;
        }
        if (!use(name, false, data))
            return L"its data for " + Quoted(name) + L" is damaged";
        found.insert(name);
    }
    // Only songs are required: an Echoverse that the playlist names and the archive lacks does not
    // make the reading fail.
    for (const std::wstring& song : mSongs) {
        if (found.count(song) == 0)
            return L"the song " + Quoted(song) + L" it names is not in it";
    }
    return std::wstring();
}

std::wstring AddOnPackageReading::ReadEchoverse(const std::wstring& name, wxInputStream& data,
                                               const EntryUse& use) const
{
    const std::wstring damaged = L"its data for " + Quoted(name) + L" is damaged";
    try {
        // Filling the copy uses up the entry's stream, so both the check and the caller's function
        // work from the copy, and what is handed over is what was checked.
        UnnamedFile copy(mCopyFolder);
        if (!copy.Fill(data))
            return damaged;
        // With no check function set, each Echoverse that gets here is refused rather than passed
        // on unchecked.
        const std::wstring wrong = mCheckEchoverse ? mCheckEchoverse(copy.Descriptor())
                                                   : std::wstring(L"no Echoverse can be read now");
        if (!wrong.empty())
            return L"its Echoverse " + Quoted(name) + L" cannot be read: " + wrong;
        const std::unique_ptr<wxInputStream> checked = copy.Reader();
        return use(name, true, *checked) ? std::wstring() : damaged;
    } catch (const UnnamedFile::Failure& failure) {
        // A failure of the copy itself becomes a reason like the others, so Read stops with a
        // text; other exceptions pass through to its caller.
        return L"its Echoverse " + Quoted(name) + L" could not be checked: " + failure.GetMessage();
    }
}

std::vector<std::wstring> AddOnPackageReading::SongTargets(const std::wstring& songFolder) const
{
    std::vector<std::wstring> targets;
    for (const std::wstring& song : mSongs)
        targets.push_back(songFolder + L"/" + song);
    return targets;
}

// The ending is put back on the bare names here: "Blue" in the folder "skins" gives
// "skins/Blue.sns".
std::vector<std::wstring> AddOnPackageReading::EchoverseTargets(const std::wstring& skinsFolder) const
{
    std::vector<std::wstring> targets;
    for (const std::wstring& echoverse : mEchoverses)
        targets.push_back(skinsFolder + L"/" + echoverse + L".sns");
    return targets;
}

// Each piece overwrites the last, as only reading to the end counts: it shows whether the stream
// fails on the way.
bool AddOnPackageReading::ReadThrough(wxInputStream& data)
{
    std::unique_ptr<unsigned char[]> piece(new unsigned char[PieceSize]);
    for (;;) {
        data.Read(piece.get(), PieceSize);
        // Asked before the end is, so that a stream broken off by an error is not taken for one
        // that ended. A read that brings no bytes also ends the loop, which could otherwise go on
        // forever.
        if (data.GetLastError() == wxSTREAM_READ_ERROR)
            return false;
        if (data.LastRead() == 0 || data.Eof())
            return true;
    }
}

}  // namespace Sonvia::Services
