/*
 * Builds playlist entries from table rows or XML, answers column queries and writes entries back
 * as XML. Most columns are read from the playlist's row table at the moment they are asked for,
 * while the pairing texts sit in a small block that copies of an entry share: Read looks into it,
 * and Write puts a private copy in place before a change. GetMeta joins the two sources, and the
 * media lookup, the removal and the XML output go through it.
 */
#include "model/PlaylistItem.h"

#include "CSQLiteDataTable.h"
#include "ILibrary.h"
#include "helpers/CoreLog.h"
#include "helpers/DecimalText.h"
#include "helpers/FileNameParts.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "model/PlaylistOwner.h"
#include "model/PlaylistViewColumn.h"
#include "model/PlaylistXmlReader.h"

#include <ostream>
#include <tinyxml.h>

namespace Sonvia::Services {
namespace {

// The text of the first "location" child of the first `name` child of item.
std::wstring LocationText(const TiXmlElement& item, const char* name)
{
    // Each step passes a null on, so a missing holder, a missing location and a location without
    // text all end as an empty string.
    const TiXmlElement* holder = item.FirstChildElement(name);
    const TiXmlElement* location = holder != nullptr ? holder->FirstChildElement("location") : nullptr;
    const char* text = location != nullptr ? location->GetText() : nullptr;
    return text != nullptr ? Helpers::FromUtf8(text) : std::wstring();
}

void AddLocation(TiXmlElement& item, const char* name, const std::wstring& location)
{
    // LinkEndChild hands a node over to its parent, which deletes it later, so none of these
    // elements is freed here.
    auto* holder = new TiXmlElement(name);
    auto* element = new TiXmlElement("location");
    element->LinkEndChild(new TiXmlText(Helpers::ToUtf8(location)));
    holder->LinkEndChild(element);
    item.LinkEndChild(holder);
}

}  // namespace

PlaylistItem PlaylistItem::FromRow(PlaylistOwner* owner, CSQLiteDataTable* rows, int row)
{
    namespace Column = PlaylistViewColumn;
    PlaylistItem item;
    item.mOwner = owner;
    item.mRows = rows;
    item.mRow = row;
    // Straight from the row: GetMeta answers the Echoverse columns from the entry's own copies.
    const auto value = [rows, row](int column) {
        return rows != nullptr && row >= 0 ? rows->GetValue(row, column) : std::wstring();
    };
    item.mPlayIndex = static_cast<int>(ReadDecimal(value(Column::PLAY_INDEX)));
    Texts texts;
    texts.skinName = value(Column::SKIN_NAME);
    texts.skinLocation = value(Column::SKIN_LOCATION);
    texts.skinId = value(Column::SKIN_ID);
    // The name alone decides whether a row counts as paired; a row with just a location or an id
    // still keeps those texts.
    item.mHasSkin = !texts.skinName.empty();
    if (!texts.skinName.empty() || !texts.skinLocation.empty() || !texts.skinId.empty())
        item.mTexts = std::make_shared<const Texts>(std::move(texts));
    // A row outside the table leaves the id at its default of -1.
    if (rows != nullptr && row >= 0 && row < rows->GetRowCount())
        item.mEntryId = rows->GetIntValue(row, Column::ID);
    return item;
}

const PlaylistItem::Texts& PlaylistItem::Read() const
{
    // One empty block stands in for the null pointer, so callers get a valid reference either way.
    // It should not be held across a Write, which may release the block it refers to.
    static const Texts none;
    return mTexts != nullptr ? *mTexts : none;
}

PlaylistItem::Texts& PlaylistItem::Write()
{
    // Copies share their texts: the one that changes takes its own.
    auto own = mTexts != nullptr ? std::make_shared<Texts>(*mTexts) : std::make_shared<Texts>();
    // Taken before the move empties the pointer. Every call makes a new block, so a change of
    // several texts keeps this one reference, as SetSkin does.
    Texts& texts = *own;
    mTexts = std::move(own);
    return texts;
}

void PlaylistItem::SetSongFile(const std::wstring& songFile)
{
    Write().songFile = songFile;
}

void PlaylistItem::SetSkinFile(const std::wstring& skinFile)
{
    Write().skinFile = skinFile;
}

std::wstring PlaylistItem::GetMeta(int column)
{
    // After SetSkin these three columns give the new pairing while the row still holds the old
    // one.
    switch (column) {
    case PlaylistViewColumn::SKIN_NAME:
        return Read().skinName;
    case PlaylistViewColumn::SKIN_LOCATION:
        return Read().skinLocation;
    case PlaylistViewColumn::SKIN_ID:
        return Read().skinId;
    default:
        break;
    }
    // The table answers "" at or past its ends but throws below them.
    if (mRows == nullptr || mRow < 0 || column < 0)
        return std::wstring();
    return mRows->GetValue(mRow, column);
}

const char* PlaylistItem::GetRowText(int column)
{
    return mRows != nullptr ? mRows->GetText(mRow, column) : "";
}

void PlaylistItem::SetSkin(int skinId, const std::wstring& name, const std::wstring& location)
{
    // Here the id decides, not the name as in FromRow. An id of 0 unpairs the entry but is still
    // stored, as the text "0".
    mHasSkin = skinId > 0;
    Texts& texts = Write();
    texts.skinId = std::to_wstring(skinId);
    texts.skinName = name;
    texts.skinLocation = location;
}

API::IMediaObject* PlaylistItem::GetMediaObject()
{
    // A protected song gives no media object, even when the library knows its id.
    if (ReadDecimal(GetMeta(PlaylistViewColumn::SONG_PROTECTED)) != 0)
        return nullptr;
    API::ILibrary* library = mOwner != nullptr ? mOwner->GetLibrary() : nullptr;
    const long songId = ReadDecimal(GetMeta(PlaylistViewColumn::SONG_ID));
    if (library == nullptr || songId <= 0)
        return nullptr;
    return library->GetMediaObject(static_cast<int>(songId));
}

void PlaylistItem::Remove()
{
    if (mOwner == nullptr)
        return;
    // The entry is found again by its row id: after a sort or with gaps in the
    // stored order its play index names another entry's position.
    const int playlistId = static_cast<int>(ReadDecimal(GetMeta(PlaylistViewColumn::PLAYLIST_ID)));
    const std::wstring entryId = GetMeta(PlaylistViewColumn::ID);
    // An entry read from XML has no row and therefore no id to search for.
    if (entryId.empty())
        return;
    // The owner answers null past the last position, which ends the walk; an entry that is no
    // longer in the list changes nothing.
    for (int index = 0;; ++index) {
        PlaylistItem* entry = mOwner->GetItemAt(playlistId, index);
        if (entry == nullptr)
            return;
        if (entry->GetMeta(PlaylistViewColumn::ID) == entryId) {
            // False keeps the song itself. The return follows at once because the owner may
            // rebuild its entries here, this one among them, so no member is touched afterwards.
            mOwner->RemoveEntries(playlistId, {index}, false);
            return;
        }
    }
}

void PlaylistItem::ToXml(TiXmlNode* parent)
{
    if (parent == nullptr)
        return;
    auto* item = new TiXmlElement("item");
    // A local song travels beside the list, so only its file name is kept.
    const std::wstring song = GetMeta(PlaylistViewColumn::SONG_LOCATION);
    const Texts& texts = Read();
    if (!texts.songFile.empty())
        AddLocation(*item, "song", texts.songFile);
    else
        AddLocation(*item, "song", IsWebLocation(song) ? song : FileNameParts::Split(song).Joined());
    if (mHasSkin) {
        AddLocation(*item, "skin",
                    !texts.skinFile.empty() ? texts.skinFile
                                       : FileNameParts::Split(GetMeta(PlaylistViewColumn::SKIN_LOCATION)).Joined());
    }
    parent->LinkEndChild(item);
}

void PlaylistItem::FromXml(TiXmlNode* item)
{
    const TiXmlElement* element = item != nullptr ? item->ToElement() : nullptr;
    if (element == nullptr)
        return;
    // The song's text goes into songFile because an entry from XML has no row to hold a location;
    // ToXml looks there first and so writes the same text again. An absent element replaces the
    // earlier text with an empty one.
    Texts& texts = Write();
    texts.songFile = LocationText(*element, "song");
    texts.skinLocation = LocationText(*element, "skin");
}

void PlaylistItem::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    out << document;
}

void PlaylistItem::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    std::string reason;
    // A refused document leaves the entry as it was; the log alone tells the reason.
    if (!PlaylistXmlReader::Read(in, document, reason)) {
        Helpers::CoreLog::LogError(L"A playlist entry was not read: " + Helpers::FromUtf8(reason));
        return;
    }
    FromXml(document.RootElement());
}

}  // namespace Sonvia::Services
