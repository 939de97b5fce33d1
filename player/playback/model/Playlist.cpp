/*
 * Holds a playlist's entries and passes changes on to its owner. Entries come either from a
 * database table through LoadRows or from XML through Deserialize and FromXml, and both raise
 * mEntriesMade, which makes an earlier filter mark invalid. Renaming, reloading, clearing and
 * deleting go through mOwner under the playlist's id and do nothing in the store without one.
 * AddTrack and AddSong return -1 when a needed object is missing.
 */
#include "model/Playlist.h"

#include "ILibrary.h"
#include "IMediaObject.h"
#include "LibrarySession.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "metadata/MetaMap.h"
#include "model/PlaylistOwner.h"
#include "model/PlaylistXmlReader.h"

#include <ostream>
#include <tinyxml.h>

namespace Sonvia::Services {

void Playlist::LoadRows(CppSQLite3Table&& rows)
{
    // The entries are built on a plain pointer to the table, so they go before mRows is replaced,
    // and mRows must live as long as the new ones.
    mEntries.clear();
    ++mEntriesMade;
    // A new table: a reader on another thread may still hold the old one.
    mRows = std::make_shared<CSQLiteDataTable>(std::move(rows));
    const int count = mRows->GetRowCount();
    mEntries.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        mEntries.push_back(PlaylistItem::FromRow(mOwner, mRows.get(), row));
}

void Playlist::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    out << document;
}

void Playlist::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    std::string reason;
    // A failed read is logged and leaves the entries as they were.
    if (!PlaylistXmlReader::Read(in, document, reason)) {
        Helpers::CoreLog::LogError(L"A playlist was not read: " + Helpers::FromUtf8(reason));
        return;
    }
    FromXml(document.RootElement());
}

void Playlist::ToXml(TiXmlNode* parent)
{
    if (parent == nullptr)
        return;
    auto* playlist = new TiXmlElement("mPlaylist");
    for (PlaylistItem& entry : mEntries)
        entry.ToXml(playlist);
    // The parent takes ownership of the element, so it is not deleted here.
    parent->LinkEndChild(playlist);
}

void Playlist::FromXml(TiXmlNode* node)
{
    if (node == nullptr)
        return;
    ++mEntriesMade;
    // Entries are added after those already held, one for each child element whatever its name.
    for (TiXmlElement* child = node->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        PlaylistItem entry;
        entry.FromXml(child);
        mEntries.push_back(std::move(entry));
    }
}

bool Playlist::IsFilteredBy(const std::wstring& filter) const
{
    // The count alone would not do: five entries read anew are again five, but mEntriesMade has
    // grown, so the filter must be applied again.
    return mFilterMark.set && mFilterMark.entriesMade == mEntriesMade && mFilterMark.count == mEntries.size() &&
           mFilterMark.filter == filter;
}

void Playlist::SetFilteredBy(const std::wstring& filter)
{
    mFilterMark.set = true;
    mFilterMark.filter = filter;
    mFilterMark.entriesMade = mEntriesMade;
    mFilterMark.count = mEntries.size();
}

const char* Playlist::GetName()
{
    if (mOwner != nullptr)
        mName = Helpers::ToUtf8(mOwner->GetPlaylistName(mId));
    // The pointer leads into mName and holds only until the name is next fetched or set.
    return mName.c_str();
}

void Playlist::SetName(const char* name)
{
    mName = name != nullptr ? name : "";
    if (mOwner != nullptr)
        mOwner->RenamePlaylist(mId, Helpers::FromUtf8(mName));
}

void Playlist::Reload()
{
    if (mOwner != nullptr)
        mOwner->ReloadPlaylist(mId);
}

int Playlist::AddTrack(API::IBase* item)
{
    API::ILibrary* library = mOwner != nullptr ? mOwner->GetLibrary() : nullptr;
    if (item == nullptr || library == nullptr)
        return -1;
    auto* media = static_cast<API::IMediaObject*>(item->QueryInterface(API::IID_IMediaObject));
    if (media == nullptr)
        return -1;
    const int songId = media->GetId();
    if (songId <= 0)
        return -1;
    LibrarySession session(*library);
    return library->AppendPlaylistEntry(mId, songId, 0);
}

int Playlist::AddSong(API::IMetadata* metadata)
{
    if (metadata == nullptr || mOwner == nullptr)
        return -1;
    if (mIsNew) {
        auto* record = dynamic_cast<API::MetaMap*>(metadata);
        return record != nullptr ? mOwner->AppendSong(mId, *record) : -1;
    }
    // A playlist the plug-in did not make gets no entry: the song joins the library only.
    API::ILibrary* library = mOwner->GetLibrary();
    if (library == nullptr)
        return -1;
    API::IMediaObject* media = library->AddMediaObject(metadata);
    if (media == nullptr)
        return -1;
    const int songId = media->GetId();
    // The id is read first, because the object may be gone after Release.
    media->Release();
    return songId;
}

API::IPlaylistItem* Playlist::GetItem(int index)
{
    if (mOwner != nullptr)
        return mOwner->GetItemAt(mId, index);
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    // Points into mEntries, so loading or adding entries can make it invalid.
    return &mEntries[static_cast<size_t>(index)];
}

void Playlist::Clear()
{
    if (mOwner == nullptr)
        return;
    if (mIsNew)
        mOwner->RemoveAllEntries(mId);
    else
        mOwner->ClearPlaylistEntries(mId);
}

void Playlist::Delete()
{
    if (mOwner != nullptr)
        mOwner->DeletePlaylistAndSongs(mId);
}

}  // namespace Sonvia::Services
