/*
 * Turns an Echoverse manifest into XML and back, around a map of properties that takes in each
 * child element with text. The flags and the room and intensity numbers exist twice, as typed
 * fields and as text in that map. Serialize copies the fields into the map before ToXml writes it,
 * and Apply fills the fields from the map after FromXml has read it. Calling ToXml or FromXml
 * alone therefore leaves the two out of step. Deserialize and ReadText both end in Apply, but
 * ReadText first turns away text that is no manifest.
 */
#include "SkinManifest.h"

#include "EngineMotion.h"
#include "ManifestNames.h"
#include "XmlText.h"
#include "helpers/Utf8Text.h"

#include "helpers/XmlDocumentReader.h"

#include <tinyxml.h>

#include <algorithm>

namespace Sonvia {
namespace IO {

namespace Names = ManifestNames;

namespace {

// Apply compares with exactly "true", so this spelling must stay; "True" or "1" would be read as
// false.
const wchar_t* BoolText(bool value)
{
    return value ? L"true" : L"false";
}

}  // namespace

SkinManifest::SkinManifest() : formatVersion_(GetFormatVersion()) {}

SkinManifest::~SkinManifest() = default;

SkinManifest::SkinManifest(const SkinManifest& other) = default;

SkinManifest& SkinManifest::operator=(const SkinManifest& other) = default;

const Version& SkinManifest::GetFormatVersion()
{
    static const Version current(1, 0, 8, 6);
    return current;
}

void SkinManifest::AddSong(const Song& song)
{
    songs_.push_back(song);
}

int SkinManifest::GetSongCount() const
{
    return static_cast<int>(songs_.size());
}

Song SkinManifest::GetSong(int index) const
{
    // An index below zero or past the end gives an empty Song instead of an error. The result is a
    // copy, so changing it does not touch the manifest.
    return index >= 0 && index < GetSongCount() ? songs_[static_cast<std::size_t>(index)] : Song();
}

void SkinManifest::AddComponent(const std::wstring& component)
{
    components_.push_back(component);
}

void SkinManifest::Serialize(std::ostream& out)
{
    // Whatever text the map held under these six keys is overwritten: the fields win on writing,
    // as the map wins on reading.
    properties[Names::AudioLock] = BoolText(audioLock);
    properties[Names::VisualLock] = BoolText(visualLock);
    properties[Names::MotionLock] = BoolText(motionLock);
    properties[Names::ContainsVideo] = BoolText(containsVideo);
    properties[Names::RoomValue] = std::to_wstring(roomValue);
    properties[Names::IntensityValue] = std::to_wstring(intensityValue);
    TiXmlDocument document;
    ToXml(&document);
    XmlText::WriteDocument(out, document);
}

void SkinManifest::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    const bool readable = XmlText::ReadDocument(in, document);
    // Apply runs even for an unreadable document, so the engine is still asked for the room
    // values.
    Apply(readable ? &document : nullptr);
}

std::wstring SkinManifest::ReadText(const std::wstring& text, bool askEngine)
{
    std::string bytes;
    // The results are sentence endings without a subject, for the caller to put the name of the
    // text in front.
    if (!Helpers::TryToUtf8(text, bytes))
        return L"is no text";
    TiXmlDocument document;
    std::string reason;
    if (!Helpers::XmlDocumentReader::Parse(bytes, document, reason))
        return L"is no XML document (" + Helpers::FromUtf8(reason) + L")";
    const TiXmlElement* root = document.RootElement();
    // Checked here because FromXml returns silently when there is no manifest element, and the
    // caller would take that for success.
    if (root == nullptr || XmlText::Name(root) != Names::Manifest)
        return L"is no Echoverse manifest (its root is not <manifest>)";
    Apply(&document, askEngine);
    return std::wstring();
}

void SkinManifest::FillRoomFromEngine()
{
    IEngineMotion* engine = GetEngineMotion();
    if (engine == nullptr)
        return;
    // An empty property counts as not given, the same rule Apply follows.
    const auto given = [this](const wchar_t* name) {
        const auto found = properties.find(name);
        return found != properties.end() && !found->second.empty();
    };
    if (!given(Names::RoomValue))
        roomValue = engine->GetRoomEnvironment();
    if (!given(Names::IntensityValue))
        intensityValue = engine->GetRoomIntensity();
}

void SkinManifest::Apply(TiXmlDocument* document, bool askEngine)
{
    IEngineMotion* engine = askEngine ? GetEngineMotion() : nullptr;
    // Engine values go in first so that the document can override them. With 3 from the engine, a
    // property of "1" gives 1, and an absent or empty one leaves 3.
    if (engine != nullptr) {
        roomValue = engine->GetRoomEnvironment();
        intensityValue = engine->GetRoomIntensity();
    }
    if (document != nullptr)
        FromXml(document);

    audioLock = properties[Names::AudioLock] == L"true";
    visualLock = properties[Names::VisualLock] == L"true";
    motionLock = properties[Names::MotionLock] == L"true";
    containsVideo = properties[Names::ContainsVideo] == L"true";
    // Looked up with find, since an absent number must keep its earlier value, whereas an absent
    // flag simply becomes false.
    const auto room = properties.find(Names::RoomValue);
    if (room != properties.end() && !room->second.empty())
        roomValue = XmlText::ParseInteger(room->second);
    const auto intensity = properties.find(Names::IntensityValue);
    if (intensity != properties.end() && !intensity->second.empty())
        intensityValue = XmlText::ParseInteger(intensity->second);
}

void SkinManifest::KeepRoomInRange()
{
    // Apply keeps numbers as they were read, so a 7 stays until this call makes it 3; a 0 becomes
    // 1.
    roomValue = std::clamp(roomValue, LowestRoomValue, HighestRoomValue);
    intensityValue = std::clamp(intensityValue, LowestRoomValue, HighestRoomValue);
}

void SkinManifest::ToXml(TiXmlNode* parent)
{
    TiXmlElement* manifest = XmlText::AppendElement(parent, Names::Manifest);
    manifest->SetAttribute(Helpers::ToUtf8(Names::Version).c_str(), Helpers::ToUtf8(GetFormatVersion().ToString()).c_str());
    for (const auto& [key, value] : properties)
        XmlText::AppendTextElement(manifest, key, value);
    TiXmlElement* songs = XmlText::AppendElement(manifest, Names::Songs);
    for (Song& song : songs_)
        song.ToXml(songs);
    TiXmlElement* components = XmlText::AppendElement(manifest, Names::Components);
    for (const std::wstring& component : components_)
        XmlText::AppendTextElement(components, Names::Component, component);
}

void SkinManifest::FromXml(TiXmlNode* parent)
{
    // Nothing is cleared before reading. A property of the same name is replaced, but songs and
    // components are added behind those already held.
    TiXmlElement* manifest = XmlText::FirstChildElement(parent, Names::Manifest);
    if (manifest == nullptr)
        return;
    // The first attribute is the version, whatever its name; a manifest without
    // one counts as the current format.
    if (const TiXmlAttribute* attribute = manifest->FirstAttribute())
        formatVersion_.Parse(Helpers::FromUtf8(attribute->Value()));
    for (TiXmlElement* child = manifest->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const std::wstring name = XmlText::Name(child);
        std::wstring text;
        // Text is tested first, so "songs" and "components" are taken as lists only when they have
        // no text of their own.
        if (XmlText::GetText(child, text)) {
            properties[name] = text;
        } else if (name == Names::Songs) {
            for (TiXmlElement* item = child->FirstChildElement(); item != nullptr; item = item->NextSiblingElement()) {
                Song song;
                // The element's name is not checked: each child of "songs" becomes one Song, even
                // an empty one.
                song.FromXml(item);
                songs_.push_back(song);
            }
        } else if (name == Names::Components) {
            for (TiXmlElement* item = child->FirstChildElement(); item != nullptr; item = item->NextSiblingElement())
                if (XmlText::GetText(item, text))
                    AddComponent(text);
        }
    }
}

}  // namespace IO
}  // namespace Sonvia
