/*
 * Keeps a record's metadata as wide text, hands it out as UTF-8, and translates between keys and
 * their names. Text leaves through KeepText, which holds on to the last one so that the returned
 * pointer stays good. The name lookups find nothing until InitTables has been called, and again
 * after ClearTables; that switch is shared by all records.
 */
#include "metadata/MetaMap.h"

#include "helpers/Utf8Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace Sonvia::API {
namespace {

// The position is the key's number: "ALBUM" stands at index 5 and ALBUM is 5, so the order must
// follow Metadata_Type.
constexpr std::array<const wchar_t*, METADATA_TYPE_COUNT> kNames = {
    L"LOCATION",      L"NAME",           L"BIT_RATE",      L"ARTIST",          L"ARTIST_ID",   L"ALBUM",
    L"ALBUM_ID",      L"GENRE",          L"CHANNELS",      L"RATING",          L"GENRE_ID",    L"ITUNES_TRACK_ID",
    L"SKIN_LOCATION", L"SKIN_ID",        L"BPM",           L"COMMENT",         L"COMPOSER",    L"DATE_ADDED",
    L"DATE_MODIFIED", L"DESCRIPTION",    L"DISC_NUMBER",   L"LAST_PLAYED",     L"PLAY_COUNT",  L"SAMPLE_RATE",
    L"SIZE",          L"TIME",           L"TYPE",          L"YEAR",            L"SKIN_AUTHOR", L"SKIN_DESCRIPTION",
    L"SKIN_NAME",     L"SKIN_UUID",      L"REFERRER",      L"REFERRER_ID",     L"TRACK_NUMBER"};

// The tables are constant; "filled" only switches them on, so readers on any
// thread never see a half-built table.
std::atomic<bool> gTablesFilled{false};

bool InTable(Metadata_Type key)
{
    return key >= 0 && key < METADATA_TYPE_COUNT;
}

}  // namespace

MetaMap::MetaMap(const MetaMap& other)
    : IMetadata(other), std::map<Metadata_Type, std::wstring>(other), mValueText(other.mValueText)
{
}

MetaMap& MetaMap::operator=(const MetaMap& other)
{
    if (this != &other) {
        std::map<Metadata_Type, std::wstring>::operator=(other);
        mValueText = other.mValueText;
    }
    return *this;
}

MetaMap::~MetaMap() = default;

// The pointer lasts until this record keeps another text, or longer if a copy still shares this
// one.
const char* MetaMap::KeepText(std::string text)
{
    mValueText = std::make_shared<const std::string>(std::move(text));
    return mValueText->c_str();
}

const char* MetaMap::GetValue(Metadata_Type key)
{
    // Reading an absent key adds it with an empty text, so HasValue answers true for it
    // afterwards. A text that cannot be converted gives null and leaves the kept text alone.
    std::string text;
    if (!Helpers::TryToUtf8((*this)[key], text))
        return nullptr;
    return KeepText(std::move(text));
}

// A null text is stored as an empty one; the key still counts as present.
int MetaMap::SetValue(Metadata_Type key, const char* utf8)
{
    (*this)[key] = utf8 == nullptr ? std::wstring() : Helpers::FromUtf8(std::string_view(utf8, std::strlen(utf8)));
    return 1;
}

const char* MetaMap::GetTypeName(Metadata_Type key)
{
    return KeepText(Helpers::ToUtf8(GetNameFromType(key)));
}

bool MetaMap::HasValue(Metadata_Type key)
{
    return find(key) != end();
}

int MetaMap::RemoveValue(Metadata_Type key)
{
    erase(key);
    return 1;
}

bool MetaMap::IsEmpty()
{
    return empty();
}

void MetaMap::Clear()
{
    clear();
}

// The record must have been made with new, and nothing may touch it after this call.
int MetaMap::Release()
{
    delete this;
    return 0;
}

void MetaMap::InitTables()
{
    gTablesFilled.store(true);
}

void MetaMap::ClearTables()
{
    gTablesFilled.store(false);
}

Metadata_Type MetaMap::GetTypeFromName(const std::wstring& name)
{
    if (!gTablesFilled.load())
        return METADATA_NONE;
    const auto found = std::find_if(kNames.begin(), kNames.end(), [&name](const wchar_t* entry) { return name == entry; });
    return found == kNames.end() ? METADATA_NONE : static_cast<Metadata_Type>(found - kNames.begin());
}

std::wstring MetaMap::GetNameFromType(Metadata_Type key)
{
    if (!gTablesFilled.load() || !InTable(key))
        return std::wstring();
    return kNames[static_cast<size_t>(key)];
}

}  // namespace Sonvia::API
