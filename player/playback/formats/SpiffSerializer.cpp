/*
 * Reads XSPF documents into entry records and writes a playlist as XSPF. Read decodes the whole
 * text, lets XspfOutline find the tracks, parses the header as a document of its own and then the
 * tracks in parts, stopping once the quota is full. ReadTrack fills mEntries and mOtherLocations
 * side by side, so both have the same length and order. A fault met on the way goes through
 * Refuse, which undoes what was read so far. For writing, the header and the playlist must be set
 * first; ToXml then builds the tree that Serialize prints.
 */
#include "formats/SpiffSerializer.h"

#include "Library.h"
#include "LibrarySession.h"
#include "api/IPlaylist.h"
#include "api/IPlaylistItemEx.h"
#include "helpers/CoreLog.h"
#include "helpers/DecimalText.h"
#include "helpers/RemoteTest.h"
#include "helpers/UriReference.h"
#include "helpers/Utf8Text.h"
#include "helpers/XmlDocumentReader.h"
#include "core/CoreImp.h"
#include "formats/XspfOutline.h"
#include "model/PlaylistViewColumn.h"
#include "services/ConfigurationManagerImpl.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>
#include <tinyxml.h>

namespace Sonvia::Services {
namespace {

// The text of an element: its first child's when that is text, else empty.
std::wstring TextOf(const TiXmlElement* element)
{
    // Null is allowed and gives empty text. Only the first child counts: an element that begins
    // with a comment or another element reads as empty, even when text follows.
    if (element == nullptr)
        return std::wstring();
    const TiXmlNode* child = element->FirstChild();
    if (child == nullptr || child->ToText() == nullptr)
        return std::wstring();
    return Helpers::FromUtf8(child->ValueStr());
}

// Sets a key from a child element's text, when the element is there.
void ReadChild(const TiXmlElement& parent, const char* name, API::MetaMap& entry, API::Metadata_Type key)
{
    // A missing element leaves the key unset, while one that is there but empty sets it to empty
    // text.
    if (const TiXmlElement* child = parent.FirstChildElement(name))
        entry[key] = TextOf(child);
}

void ReadHeaderChild(const TiXmlElement& parent, const char* name, std::wstring& field)
{
    // A missing element leaves the field as it was, which is how values given through SetHeader
    // survive a document that does not name them.
    if (const TiXmlElement* child = parent.FirstChildElement(name))
        field = TextOf(child);
}

TiXmlElement* AddTextElement(TiXmlElement& parent, const char* name, const std::wstring& text)
{
    auto* element = new TiXmlElement(name);
    // An empty text node still prints as an open and a close tag.
    element->LinkEndChild(new TiXmlText(Helpers::ToUtf8(text)));
    // The parent owns the element from here on; the pointer returned is only for adding to it and
    // must not be deleted.
    parent.LinkEndChild(element);
    return element;
}

void AddMeta(TiXmlElement& parent, const char* rel, const std::wstring& text)
{
    TiXmlElement* meta = AddTextElement(parent, "meta", text);
    meta->SetAttribute("rel", rel);
}

// A location as XML reads it: relative to the xml:base of its element and
// of every element around it, the outermost first.
std::wstring WithXmlBase(const TiXmlElement& location, const std::wstring& text)
{
    std::vector<const char*> bases;
    // The walk goes outwards from the location itself, so the bases are gathered innermost first
    // and have to be applied in reverse.
    for (const TiXmlNode* node = &location; node != nullptr; node = node->Parent()) {
        const TiXmlElement* element = node->ToElement();
        if (element == nullptr)
            continue;
        if (const char* base = element->Attribute("xml:base"))
            bases.push_back(base);
    }
    if (bases.empty())
        return text;
    std::string base;
    // Each base is resolved against the one around it, and the location last. An outer "/music/"
    // and an inner "rock/" give "/music/rock/", and "one.mp3" then becomes "/music/rock/one.mp3".
    for (auto it = bases.rbegin(); it != bases.rend(); ++it)
        base = ResolveUriReference(base, *it);
    return Helpers::FromUtf8(ResolveUriReference(base, Helpers::ToUtf8(text)));
}

// Tracks [first, last) as a document of their own; a fault is told where it
// lies in the whole text.
bool ParseTracks(const XspfOutline& outline, const std::string& text, std::size_t first, std::size_t last,
                 TiXmlDocument& part, std::string& reason)
{
    // The part is a document made up for the parse, so a fault's line and column in it mean
    // nothing to the user until they are mapped back to the whole text.
    const auto inTracks = [&](int& line, int& column) { outline.PlaceInTracks(text, first, line, column); };
    return Helpers::XmlDocumentReader::ParseChecked(outline.TracksDocument(text, first, last), part, reason, inTracks);
}

// Parses every part of tracks for a fault before the one found after them;
// `reason` becomes the first one's. False when stopped.
bool FirstFaultInTracks(const XspfOutline& outline, const std::string& text, std::string& reason,
                        PlaylistReadQuota& quota)
{
    const std::size_t count = outline.Tracks().size();
    for (std::size_t first = 0; first < count; first += SpiffSerializer::TracksPerPart) {
        if (quota.Stopped())
            return false;
        TiXmlDocument part;
        std::string fault;
        // The fault goes into a string of its own, so that `reason` still holds the later fault
        // when every part of the tracks parses. The parts go in document order, which makes the
        // first hit the earliest one.
        if (!ParseTracks(outline, text, first, std::min(count, first + SpiffSerializer::TracksPerPart), part, fault)) {
            reason = fault;
            return true;
        }
    }
    return true;
}

// The program's home page, from the core's settings.
std::wstring ConfiguredHomeUrl()
{
    ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(L"HomeUrl")
                                    : std::wstring();
}

}  // namespace

SpiffSerializer::SpiffSerializer(PlaylistFileServices services) : mServices(std::move(services)) {}

void SpiffSerializer::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    // The document on the stack owns the tree that ToXml linked into it and frees it on return.
    out << document;
}

// Ends a read at a fault. `before` is the header as it stood when Read began, and mReadProblem is
// the text the registry hands to its caller. A read ended by the stop flag does not come here, as
// that is no fault of the document.
void SpiffSerializer::Refuse(const std::string& reason, bool encoding, const PlaylistHeader& before)
{
    // A document refused gives nothing, also of its header read before the fault.
    mHeader = before;
    mEntries.clear();
    mOtherLocations.clear();
    const std::wstring why = Helpers::FromUtf8(reason);
    // A document in an encoding that is not read may well be well-formed.
    mReadProblem = encoding ? L"it is written in " + why : L"it is no well-formed XSPF playlist (" + why + L")";
    Helpers::CoreLog::LogError(L"An XSPF playlist was not read: " + why);
}

PlaylistReadOutcome SpiffSerializer::Read(std::istream& in, const PlaylistReadLimits& limits)
{
    using Helpers::XmlDocumentReader;
    mEntries.clear();
    mOtherLocations.clear();
    mReadProblem.clear();
    // Copied now because a fault in a later part of the tracks shows up only after ReadHeader has
    // changed mHeader.
    const PlaylistHeader before = mHeader;
    PlaylistReadQuota quota(limits);
    const auto stopped = [&quota] { return quota.Stopped(); };
    XmlDocumentReader::Limits xmlLimits;
    xmlLimits.maxBytes = MaxDocumentBytes;
    std::string reason;
    std::string text;
    {
        // Scoped so that the raw bytes are freed before parsing; only the decoded text is needed
        // from here on.
        std::string bytes;
        XmlDocumentReader::Refusal refusal = XmlDocumentReader::Refusal::Document;
        if (!XmlDocumentReader::ReadBytes(in, bytes, reason, xmlLimits, stopped) ||
            !XmlDocumentReader::DecodeText(bytes, text, reason, xmlLimits, &refusal)) {
            // A failure may be a fault or the stop flag seen during the read. The quota remembers
            // which, and a stop must not be logged or told as a bad document.
            if (!quota.Outcome().stopped)
                Refuse(reason, refusal == XmlDocumentReader::Refusal::Encoding, before);
            return quota.Outcome();
        }
    }
    XspfOutline outline;
    if (!outline.Scan(text, xmlLimits.maxDepth, reason, stopped)) {
        if (!quota.Outcome().stopped)
            Refuse(reason, false, before);
        return quota.Outcome();
    }

    TiXmlDocument document;
    bool afterTracks = false;
    // Besides mapping the position, this notes whether the fault lies behind the track list; the
    // tracks were cut out of this document, so an earlier fault in them would go unseen here.
    const auto inHeader = [&](int& line, int& column) { afterTracks = outline.PlaceInHeader(text, line, column); };
    if (!XmlDocumentReader::ParseChecked(outline.HeaderDocument(text), document, reason, inHeader)) {
        // What is told is the document's first fault, as a parse of it whole finds.
        if (afterTracks && !FirstFaultInTracks(outline, text, reason, quota))
            return quota.Outcome();
        Refuse(reason, false, before);
        return quota.Outcome();
    }
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr || root->ValueStr() != "playlist") {
        // Set without Refuse, since nothing has been read yet: both lists are still empty and the
        // header is unchanged.
        mReadProblem = L"it is no well-formed XSPF playlist (it holds no \"playlist\" element)";
        return quota.Outcome();
    }
    ReadHeader(*root);

    const std::vector<XspfOutline::Track>& tracks = outline.Tracks();
    // `first` is the index of the first track not yet parsed; each round moves it to the end of
    // its part.
    for (std::size_t first = 0; first < tracks.size();) {
        if (quota.Stopped())
            return quota.Outcome();
        if (!quota.HasRoom()) {
            // The rest is counted from the outline without being parsed, so a fault within those
            // tracks is not noticed.
            quota.NotRead(outline.CountNamingLocation(first));
            break;
        }
        // No more tracks parsed than could still be taken.
        const std::size_t last = first + std::min({TracksPerPart, quota.Room(), tracks.size() - first});
        // Made anew for each part, so that only one part's tree is in memory at a time.
        TiXmlDocument part;
        if (!ParseTracks(outline, text, first, last, part, reason)) {
            // This also drops the entries taken from earlier parts: a list comes from a document
            // without a fault in what was parsed, or not at all.
            Refuse(reason, false, before);
            return quota.Outcome();
        }
        const TiXmlElement* trackList = part.RootElement()->FirstChildElement("trackList");
        for (const TiXmlElement* track = trackList != nullptr ? trackList->FirstChildElement("track") : nullptr;
             track != nullptr; track = track->NextSiblingElement("track"))
            ReadTrack(*track, quota);
        first = last;
    }
    return quota.Outcome();
}

void SpiffSerializer::ReadHeader(const TiXmlElement& playlist)
{
    ReadHeaderChild(playlist, "title", mHeader.title);
    ReadHeaderChild(playlist, "annotation", mHeader.annotation);
    ReadHeaderChild(playlist, "creator", mHeader.creator);
    for (const TiXmlElement* meta = playlist.FirstChildElement("meta"); meta != nullptr;
         meta = meta->NextSiblingElement("meta")) {
        const char* rel = meta->Attribute("rel");
        // The match is exact, upper case included. With several such elements the last one wins.
        if (rel != nullptr && std::string(rel) == "GENRE")
            mHeader.genre = TextOf(meta);
    }
}

// Reads from a tree that is already parsed. Tracks are added to whatever the lists hold, as
// nothing is cleared here, and a tree whose first element is not "playlist" changes nothing.
void SpiffSerializer::FromXml(TiXmlNode* parent)
{
    const TiXmlElement* playlist = parent != nullptr ? parent->FirstChildElement() : nullptr;
    if (playlist == nullptr || playlist->ValueStr() != "playlist")
        return;
    ReadHeader(*playlist);
    const TiXmlElement* trackList = playlist->FirstChildElement("trackList");
    if (trackList == nullptr)
        return;
    // The default limits have no stop flag, no filter and no maximum, so each track that names a
    // location is taken.
    PlaylistReadQuota quota{PlaylistReadLimits()};
    for (const TiXmlElement* track = trackList->FirstChildElement("track"); track != nullptr;
         track = track->NextSiblingElement("track"))
        ReadTrack(*track, quota);
}

void SpiffSerializer::ReadTrack(const TiXmlElement& track, PlaylistReadQuota& quota)
{
    // Every location names the same song; which one can be had is the reader's
    // caller's to find.
    std::vector<std::wstring> locations;
    for (const TiXmlElement* element = track.FirstChildElement("location"); element != nullptr;
         element = element->NextSiblingElement("location")) {
        const std::wstring text = TextOf(element);
        // Tested before the base is applied, because an empty reference would otherwise resolve to
        // the base and pass for a location.
        if (!text.empty())
            locations.push_back(WithXmlBase(*element, text));
    }
    // Comes before Take, so a track without a location uses no place and is not counted as
    // unwanted.
    if (locations.empty())
        return;
    const std::wstring location = locations.front();
    // The first location becomes the entry's own and the rest its alternatives: from A, B and C
    // the entry gets A, and B and C go to mOtherLocations.
    locations.erase(locations.begin());
    if (!quota.Take(location, locations))
        return;
    // The two lists grow together with no way out in between; the registry pairs them by index.
    API::MetaMap& entry = mEntries.emplace_back();
    mOtherLocations.push_back(std::move(locations));
    entry[API::LOCATION] = location;
    const TiXmlElement* title = track.FirstChildElement("title");
    // Only a missing title falls back to the location; an empty title element gives an empty name.
    entry[API::NAME] = title != nullptr ? TextOf(title) : location;
    ReadChild(track, "creator", entry, API::ARTIST);
    ReadChild(track, "album", entry, API::ALBUM);
    ReadChild(track, "duration", entry, API::TIME);
    ReadChild(track, "annotation", entry, API::COMMENT);
    // Read last, so a meta element whose rel names a key already set above replaces that value.
    // Names that GetTypeFromName does not know are passed over.
    for (const TiXmlElement* meta = track.FirstChildElement("meta"); meta != nullptr;
         meta = meta->NextSiblingElement("meta")) {
        const char* rel = meta->Attribute("rel");
        if (rel == nullptr)
            continue;
        const API::Metadata_Type key = API::MetaMap::GetTypeFromName(Helpers::FromUtf8(rel));
        if (key != API::METADATA_NONE)
            entry[key] = TextOf(meta);
    }
}

void SpiffSerializer::ToXml(TiXmlNode* parent)
{
    if (parent == nullptr)
        return;
    // The entries' rows are read while the session is open.
    API::ILibrary* library = mServices.library != nullptr ? mServices.library : CoreImp::Get().GetLibrary();
    // Declared outside the block that opens it, so that it lasts through the WriteTrack calls
    // below. Without a library no session is opened and the document is written all the same.
    std::unique_ptr<LibrarySession> session;
    if (library != nullptr)
        session = std::make_unique<LibrarySession>(*library);

    auto* playlist = new TiXmlElement("playlist");
    playlist->SetAttribute("version", "1");
    playlist->SetAttribute("xmlns", Namespace);
    // The service's own function goes first and the core's settings are asked only without one.
    // The same address fills both "info" and "location".
    const std::wstring homeUrl = mServices.homeUrl ? mServices.homeUrl() : ConfiguredHomeUrl();
    AddTextElement(*playlist, "title", mHeader.title);
    AddTextElement(*playlist, "annotation", mHeader.annotation);
    AddTextElement(*playlist, "creator", mHeader.creator);
    AddTextElement(*playlist, "info", homeUrl);
    AddTextElement(*playlist, "location", homeUrl);
    // Written under the same rel that ReadHeader looks for, so the genre survives a save and a
    // later read.
    AddMeta(*playlist, "GENRE", mHeader.genre);

    auto* trackList = new TiXmlElement("trackList");
    if (mPlaylist != nullptr) {
        const int count = mPlaylist->GetItemCount();
        for (int index = 0; index < count; ++index) {
            // A null item, or one without the extended interface, gives null here and is left out
            // of the file.
            if (auto* item = dynamic_cast<API::IPlaylistItemEx*>(mPlaylist->GetItem(index)))
                WriteTrack(*trackList, *item);
        }
    }
    // Linked even with no tracks in it, so a document without a playlist or shareable songs still
    // has its trackList element.
    playlist->LinkEndChild(trackList);
    parent->LinkEndChild(playlist);
}

void SpiffSerializer::WriteTrack(TiXmlElement& trackList, API::IPlaylistItemEx& item)
{
    namespace Column = PlaylistViewColumn;
    // Only what others can reach is shared.
    const std::wstring location = item.GetMeta(Column::SONG_LOCATION);
    // Songs without a location and songs on the local machine are left out, so the file may hold
    // fewer tracks than the playlist.
    if (location.empty() || !IsWebLocation(location))
        return;
    if (ReadDecimal(item.GetMeta(Column::SONG_PROTECTED)) != 0)
        return;

    // Made only after the checks above, so a song that is left out has no element to free; the
    // last line hands it to the track list.
    auto* track = new TiXmlElement("track");
    AddTextElement(*track, "location", location);
    const std::wstring name = item.GetMeta(Column::SONG_NAME);
    if (!name.empty())
        AddTextElement(*track, "title", name);
    const std::wstring album = item.GetMeta(Column::SONG_ALBUM);
    if (!album.empty())
        AddTextElement(*track, "album", album);
    const std::wstring time = item.GetMeta(Column::SONG_TIME);
    // A negative time is written as 0: "-1" becomes "0", while "215000" goes out unchanged.
    if (!time.empty())
        AddTextElement(*track, "duration", ReadDecimal(time) >= 0 ? time : std::wstring(L"0"));
    const std::wstring author = item.GetMeta(Column::SKIN_AUTHOR);
    // The skin's id and name go out only together with an author; without one, neither is written.
    if (!author.empty()) {
        AddMeta(*track, "SKIN_AUTHOR", author);
        const std::wstring uuid = item.GetMeta(Column::SKIN_UUID);
        if (!uuid.empty())
            AddMeta(*track, "SKIN_UUID", uuid);
        const std::wstring skinName = item.GetMeta(Column::SKIN_NAME);
        if (!skinName.empty())
            AddMeta(*track, "SKIN_NAME", skinName);
    }
    const std::wstring referrer = item.GetMeta(Column::SONG_REFERRER);
    if (!referrer.empty())
        AddMeta(*track, "REFERRER", referrer);
    trackList.LinkEndChild(track);
}

}  // namespace Sonvia::Services
