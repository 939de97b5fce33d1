// Echoverses: one SKIN row per package on disk or known by download address.
#include "Library.h"

#include "CppSQLite3Exception.h"
#include "LibraryText.h"
#include "helpers/RemoteTest.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Sonvia::Services
{

using API::MetaMap;
using LibraryText::FromUtf8;
using LibraryText::ToUtf8;

namespace
{

// Gives an empty text for a missing entry and, the record being const, adds none to it.
std::wstring ValueOf(const MetaMap& record, API::Metadata_Type type)
{
    auto found = record.find(type);
    return found == record.end() ? std::wstring() : found->second;
}

} // namespace

// Returns the id of the row for this location, reading the package only when the location is not
// known yet. Every refusal gives -1: a web address without a row, no package reader, or a package
// that cannot be read. The referrer counts only for a new row; a known one is not changed.
int Library::AddSkin(const std::wstring& location, const std::wstring& referrer)
{
    const int known = FindSkinId(location);
    if (known != -1)
        return known;
    // A web address names no package here: only a row already known by it pairs.
    if (IsWebLocation(location))
        return -1;

    SkinPackageInfo package;
    try
    {
        // The reader is an optional callback. Without it nothing can be recorded, and this case is
        // not logged.
        if (!m_services.readPackage)
            return -1;
        package = m_services.readPackage(location);
    }
    // A package that is not recorded is told in the log: its file stays where
    // it is, and no caller has the reason to tell.
    catch (const Exception& refusal)
    {
        LogError(refusal.GetMessage());
        return -1;
    }
    catch (const std::exception& failure)
    {
        LogError(L"An Echoverse at " + location + L" is not recorded: " + FromUtf8(failure.what()));
        return -1;
    }
    return AddSkin(location, referrer, package);
}

// For callers who have already read the package. It looks the location up itself, so it can be
// called directly without adding a second row for a known one.
int Library::AddSkin(const std::wstring& location, const std::wstring& referrer, const SkinPackageInfo& package)
{
    const int known = FindSkinId(location);
    if (known != -1)
        return known;
    // A package without a manifest names nothing to record.
    if (!package.hasManifest || IsWebLocation(location))
        return -1;

    CppSQLite3Statement& insert = Prepared(InsertSkin);
    // The statement is shared, and an earlier insert that threw would have skipped its closing
    // reset; SQLite takes new values only after one.
    insert.reset();
    insert.bind(1, ToUtf8(package.Property("name")).c_str());
    insert.bind(2, ToUtf8(location).c_str());
    insert.bind(3, ToUtf8(package.Property("uuid")).c_str());
    insert.bind(4, 0);
    // Stores whether the package names a stream location, not the location itself.
    insert.bind(5, package.streamLocation.empty() ? 0 : 1);
    insert.bind(6, ToUtf8(package.Property("description")).c_str());
    insert.bind(7, ToUtf8(package.Property("author")).c_str());
    insert.bind(8, ToUtf8(package.Property("originalUuid")).c_str());
    insert.bind(9, package.thumbnail.data(), static_cast<int>(package.thumbnail.size()));
    // NULL marks "no referrer"; GetSkinReferrer reads it as an empty text and stops there. A
    // referrer that is given gets its row in REFERRER first, as the skin holds only its id.
    if (referrer.empty())
        insert.bindNull(10);
    else
        insert.bind(10, GetOrAddReferrerId(referrer));
    const int changed = insert.execDML();
    insert.reset();
    // The id is read back by location; an insert that changed no row gives -1.
    return changed > 0 ? FindSkinId(location) : -1;
}

// Tries three ways in turn: a location in the record goes to AddSkin, a known UUID gives its row,
// and otherwise a row is made for the download address. The last two also write the location into
// the record, so the caller finds it there afterwards. Without a location, UUID or author there is
// nothing to go by, and -1 comes back.
int Library::GetOrAddSkinId(MetaMap& record)
{
    if (record.find(API::SKIN_LOCATION) != record.end())
    {
        const std::wstring referrer = record[API::REFERRER];
        return AddSkin(record[API::SKIN_LOCATION], referrer);
    }
    if (record.find(API::SKIN_UUID) == record.end() && record.find(API::SKIN_AUTHOR) == record.end())
        return -1;

    const std::wstring uuid = ValueOf(record, API::SKIN_UUID);
    {
        CppSQLite3Statement select = m_db.compileStatement("SELECT ID, LOCATION FROM SKIN WHERE UUID = ?;");
        select.bind(1, ToUtf8(uuid).c_str());
        CppSQLite3Query query = select.execQuery();
        if (!query.eof())
        {
            record[API::SKIN_LOCATION] = FromUtf8(query.getStringField(1, ""));
            return query.getIntField(0, -1);
        }
    }

    const std::wstring author = ValueOf(record, API::SKIN_AUTHOR);
    // Without the callback the base is empty and the address begins with the author.
    const std::wstring base = m_services.skinDownloadUrl ? m_services.skinDownloadUrl() : std::wstring();
    // Nothing is put between base and author, so the base has to end in its own slash: "base/",
    // "ann" and "42" make "base/ann/42.sns".
    const std::wstring address = base + author + L"/" + uuid + L".sns";
    record[API::SKIN_LOCATION] = address;

    // Only four columns are known without the package. Once this row exists, AddSkin finds it by
    // the same address, although it adds no rows for web addresses itself.
    CppSQLite3Statement insert =
        m_db.compileStatement("INSERT INTO SKIN (LOCATION, NAME, UUID, AUTHOR) VALUES (?, ?, ?, ?);");
    insert.bind(1, ToUtf8(CleanText(address)).c_str());
    insert.bind(2, ToUtf8(CleanText(ValueOf(record, API::SKIN_NAME))).c_str());
    insert.bind(3, ToUtf8(CleanText(uuid)).c_str());
    insert.bind(4, ToUtf8(CleanText(author)).c_str());
    insert.execDML();
    return static_cast<int>(m_db.lastRowId());
}

// Runs the two statements for the same id, first the one for the row and then the one for its
// pairings. If the first fails the second is not run, and the caller is not told.
void Library::DeleteSkin(int skinId)
{
    try
    {
        CppSQLite3Statement& remove = Prepared(DeleteSkinRow);
        remove.reset();
        remove.bind(1, skinId);
        remove.execDML();
        CppSQLite3Statement& unpair = Prepared(UnpairSkin);
        unpair.reset();
        unpair.bind(1, skinId);
        unpair.execDML();
    }
    catch (const CppSQLite3Exception&)
    {
    }
}

// A database error is swallowed, so a caller that has to be sure must read the value back, for
// instance with IsSkinShared.
void Library::SetSkinShared(int skinId, int shared)
{
    try
    {
        CppSQLite3Statement& update = Prepared(UpdateSkinShared);
        update.reset();
        update.bind(1, shared);
        update.bind(2, skinId);
        update.execDML();
    }
    catch (const CppSQLite3Exception&)
    {
    }
}

// Unlike SetSkinShared, this lets a database error reach the caller.
void Library::SetSkinAuthor(int skinId, const std::wstring& author)
{
    CppSQLite3Statement update = m_db.compileStatement("UPDATE SKIN SET AUTHOR = ? WHERE ID = ?;");
    update.bind(1, ToUtf8(CleanText(author)).c_str());
    update.bind(2, skinId);
    update.execDML();
}

// Note the order of the values: the statement takes the new id first and the old one second, the
// reverse of the parameters here.
void Library::ReplacePlaylistSkin(int oldSkinId, int newSkinId)
{
    try
    {
        CppSQLite3Statement& update = Prepared(ReplaceSkin);
        update.reset();
        update.bind(1, newSkinId);
        update.bind(2, oldSkinId);
        update.execDML();
    }
    catch (const CppSQLite3Exception&)
    {
    }
}

int Library::FindSkinId(const std::wstring& location)
{
    return FindLocationId(FindSkin, location);
}

// The query runs on the shared SelectSkinByLocation statement. Each caller lets it go at the end
// of an inner block and only then resets the statement; leaving out the reset could keep a read
// open on the file.
CppSQLite3Query Library::QuerySkinByLocation(const std::wstring& location)
{
    return QueryByLocation(SelectSkinByLocation, location);
}

// An unknown location and a NULL both count as not shared; any number other than 0 counts as
// shared.
bool Library::IsSkinShared(const std::wstring& location)
{
    bool shared = false;
    {
        CppSQLite3Query query = QuerySkinByLocation(location);
        if (!query.eof())
            shared = query.getIntField("SHARED", 0) != 0;
    }
    Prepared(SelectSkinByLocation).reset();
    return shared;
}

// An unknown location and a skin without a name both give an empty text; GetSkinSummary tells the
// two apart.
std::wstring Library::GetSkinName(const std::wstring& location)
{
    std::wstring name;
    {
        CppSQLite3Query query = QuerySkinByLocation(location);
        if (!query.eof())
            name = FromUtf8(query.getStringField("NAME", ""));
    }
    Prepared(SelectSkinByLocation).reset();
    return name;
}

std::wstring Library::GetSkinAuthor(const std::wstring& location)
{
    std::wstring author;
    {
        CppSQLite3Query query = QuerySkinByLocation(location);
        if (!query.eof())
            author = FromUtf8(query.getStringField("AUTHOR", ""));
    }
    Prepared(SelectSkinByLocation).reset();
    return author;
}

// Reads name, author and thumbnail in one lookup. When the location is unknown it returns false
// and leaves the three outputs as they were, so callers should not read them then.
bool Library::GetSkinSummary(const std::wstring& location, std::wstring& name, std::wstring& author,
                             std::vector<unsigned char>& thumbnail)
{
    bool found = false;
    {
        CppSQLite3Query query = QuerySkinByLocation(location);
        if (!query.eof()) {
            found = true;
            name = FromUtf8(query.getStringField("NAME", ""));
            author = FromUtf8(query.getStringField("AUTHOR", ""));
            int length = 0;
            const unsigned char* bytes = query.getBlobField(query.fieldIndex("THUMBNAIL"), length);
            // The bytes are copied because they belong to the query, which ends with this block.
            // Without a thumbnail both ends of the range are the same pointer, and the vector
            // becomes empty.
            thumbnail.assign(bytes, bytes != nullptr && length > 0 ? bytes + length : bytes);
        }
    }
    Prepared(SelectSkinByLocation).reset();
    return found;
}

std::wstring Library::GetSkinReferrer(const std::wstring& location)
{
    // Kept as text so that NULL, read as empty, differs from any number.
    std::string referrerId;
    {
        CppSQLite3Query query = QuerySkinByLocation(location);
        if (!query.eof())
            referrerId = query.getStringField("REFERRER_ID", "");
    }
    Prepared(SelectSkinByLocation).reset();
    if (referrerId.empty())
        return std::wstring();
    // Runs after the reset above, so the skin lookup is closed before the REFERRER table is read.
    return GetReferrerLocation(std::atoi(referrerId.c_str()));
}

// Gives an empty text for an unknown id.
std::wstring Library::GetSkinLocation(int skinId)
{
    CppSQLite3Statement& statement = Prepared(SelectSkinLocation);
    statement.reset();
    statement.bind(1, skinId);
    std::wstring location;
    {
        CppSQLite3Query query = statement.execQuery();
        if (!query.eof())
            location = FromUtf8(query.getStringField(0, ""));
    }
    statement.reset();
    return location;
}

// A live query that fetches rows as the caller steps through it, so the read lasts as long as the
// query does. GetSkinTable gives the same rows as a copy in memory.
CppSQLite3Query Library::QuerySkins()
{
    return m_db.execQuery("SELECT * FROM SKIN;");
}

CppSQLite3Table Library::GetSkinTable()
{
    return m_db.getTable("SELECT * FROM SKIN;");
}

// Appends to the list without clearing it; each playlist comes once, however many of its entries
// use the skin.
void Library::GetPlaylistsWithSkin(int skinId, std::vector<int>& playlists)
{
    char sql[96];
    std::snprintf(sql, sizeof sql, "SELECT DISTINCT PLAYLIST_ID FROM PLAYLIST_ENTRY WHERE SKIN_ID = '%ld'",
                  static_cast<long>(skinId));
    CppSQLite3Statement select = m_db.compileStatement(sql);
    CppSQLite3Query query = select.execQuery();
    for (; !query.eof(); query.nextRow())
        playlists.push_back(query.getIntField(0, 0));
}

} // namespace Sonvia::Services
