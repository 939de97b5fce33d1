/*
 * Stores settings entries together with named sections and moves both to and from an XML tree.
 * Reading sorts the children of one root element into entries, stored here, and sections, which
 * are made on demand by GetSection and then read themselves from the same root. Two containers
 * hold the sections: mSections maps names to plain pointers, mKept owns the objects, and both
 * change only under mSectionLock. The entries lie in the base class under a lock of its own.
 */
#include "settings/PropertyCollection.h"

#include "helpers/Utf8Text.h"
#include "settings/SettingsXml.h"

#include <algorithm>
#include <tinyxml.h>

namespace Sonvia {

PropertyCollection::PropertyCollection(const std::wstring& name) : PropertyMap(name) {}

PropertyCollection::~PropertyCollection() = default;

void PropertyCollection::ToXml(TiXmlNode* parent)
{
    if (parent == nullptr)
        return;
    auto* element = new TiXmlElement(Helpers::ToUtf8(GetName()));
    for (const auto& [key, value] : GetEntries())
        SettingsXml::WriteEntry(*element, key, value);
    // A section without entries would be an empty element, which reads back
    // as an entry with an empty key: it is left out.
    for (const auto& [name, section] : GetSections()) {
        // The section names its element after itself, not after the table key, and looks for that
        // same name when it is read.
        if (section != nullptr && !section->GetEntries().empty())
            section->ToXml(element);
    }
    // The parent takes ownership of the element, which is why it is never deleted here.
    parent->LinkEndChild(element);
}

void PropertyCollection::FromXml(TiXmlNode* parent)
{
    if (parent == nullptr)
        return;
    TiXmlElement* root = parent->FirstChildElement();
    if (root == nullptr) {
        ClearReadError();
        return;
    }
    if (GetReadMode() == ReadMode::Tolerant) {
        ReadTolerantly(root);
        return;
    }

    // Check everything first: a document is taken whole or not at all.
    std::string reason;
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        std::wstring name;
        std::vector<SettingsXml::Entry> entries;
        SettingsXml::Entry entry;
        // The same test sorts the children in both passes, so what is checked as a section is also
        // read as one.
        const bool valid = SettingsXml::HasChildElement(*child)
                               ? SettingsXml::ReadName(*child, name, reason) &&
                                     SettingsXml::ReadEntries(*child, entries, reason)
                               : SettingsXml::ReadEntry(*child, entry, reason);
        if (!valid) {
            Refuse(reason);
            return;
        }
    }

    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        if (SettingsXml::HasChildElement(*child)) {
            std::wstring name;
            // The results of the readers are not looked at in this pass: the first one ran them on
            // the same elements and returned at the first failure.
            SettingsXml::ReadName(*child, name, reason);
            // The section reads the first element of its name, so of two sections
            // with one name the first counts (twice).
            PropertyMap* section = GetSection(name);
            // It is handed the root, not the child, because a section searches its parent for an
            // element of its own name.
            section->FromXml(root);
            SetSection(name, section);
        } else {
            SettingsXml::Entry entry;
            SettingsXml::ReadEntry(*child, entry, reason);
            Set(entry.first, entry.second);
        }
    }
    ClearReadError();
}

void PropertyCollection::ReadTolerantly(TiXmlElement* root)
{
    std::string leftOut;
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        std::string reason;
        if (SettingsXml::HasChildElement(*child)) {
            std::wstring name;
            // U+FFFD in a name is taken as the mark of bytes that were not UTF-8, so a name that
            // really contains this character is left out too.
            if (!SettingsXml::ReadName(*child, name, reason) || name.find(L'\uFFFD') != std::wstring::npos) {
                leftOut += (leftOut.empty() ? "" : "; ") + std::string("a section whose name is not UTF-8");
                continue;
            }
            PropertyMap* section = GetSection(name);
            // Must come before the read: a new section starts in Whole mode and would refuse all
            // its entries for one bad one. The mode stays set on the section afterwards.
            section->SetReadMode(ReadMode::Tolerant);
            section->FromXml(root);
            SetSection(name, section);
        } else {
            SettingsXml::Entry entry;
            if (SettingsXml::ReadEntry(*child, entry, reason, true))
                Set(entry.first, entry.second);
            else
                leftOut += (leftOut.empty() ? "" : "; ") + reason;
        }
    }
    if (!leftOut.empty())
        LogLeftOut(leftOut);
    // What was left out is only logged; a tolerant read that gets this far counts as successful.
    ClearReadError();
}

void PropertyCollection::Clear()
{
    {
        std::lock_guard<std::mutex> guard(mSectionLock);
        // mKept is not touched. A pointer obtained earlier still works, but GetSection now makes a
        // new object for the name, and what is set through the old pointer is no longer written by
        // ToXml.
        mSections.clear();
    }
    PropertyMap::Clear();
}

void PropertyCollection::Dump() const
{
    PropertyMap::Dump();
    for (const auto& [name, section] : GetSections()) {
        if (section != nullptr)
            section->Dump();
    }
}

// A null section is stored as it is: ToXml and Dump pass over it, and GetSection replaces it with
// a new one.
void PropertyCollection::SetSection(const std::wstring& name, PropertyMap* section)
{
    std::lock_guard<std::mutex> guard(mSectionLock);
    mSections[name] = section;
    Keep(section);
}

void PropertyCollection::RemoveSection(const std::wstring& name)
{
    std::lock_guard<std::mutex> guard(mSectionLock);
    const auto found = mSections.find(name);
    if (found == mSections.end())
        return;
    PropertyMap* section = found->second;
    mSections.erase(found);
    if (section == nullptr)
        return;
    // Still listed under another name: it stays.
    for (const auto& [otherName, other] : mSections) {
        if (other == section)
            return;
    }
    // Erasing the owner destroys the section, so pointers to it end here. A section that
    // SetSection had replaced under this name is another object and stays in mKept.
    mKept.erase(std::remove_if(mKept.begin(), mKept.end(),
                               [section](const std::unique_ptr<PropertyMap>& kept) { return kept.get() == section; }),
                mKept.end());
}

PropertyMap* PropertyCollection::GetSection(const std::wstring& name)
{
    std::lock_guard<std::mutex> guard(mSectionLock);
    // The reference makes lookup and creation one step under the lock, so two threads asking for a
    // new name get the same object. An absent name is first entered as null and then filled.
    PropertyMap*& section = mSections[name];
    if (section == nullptr) {
        section = new PropertyMap(name);
        Keep(section);
    }
    return section;
}

// Answers a copy, so that callers can walk the sections and call into them without holding
// mSectionLock.
std::map<std::wstring, PropertyMap*> PropertyCollection::GetSections() const
{
    std::lock_guard<std::mutex> guard(mSectionLock);
    return mSections;
}

// The caller holds mSectionLock, which is not recursive, so it must not be taken again here. The
// search for the pointer matters: a second owner of one object would destroy it twice.
void PropertyCollection::Keep(PropertyMap* section)
{
    if (section == nullptr)
        return;
    for (const auto& kept : mKept) {
        if (kept.get() == section)
            return;
    }
    mKept.emplace_back(section);
}

}  // namespace Sonvia
