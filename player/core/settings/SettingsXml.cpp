#include "settings/SettingsXml.h"

#include "helpers/Utf8Text.h"

#include <tinyxml.h>

namespace Sonvia {
namespace {

bool ReadAttribute(const TiXmlElement& element, const char* name, std::wstring& out, std::string& reason)
{
    out.clear();
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        if (attribute->NameTStr() != name)
            continue;
        if (!Helpers::TryFromUtf8(attribute->ValueStr(), out)) {
            reason = std::string("a \"") + name + "\" attribute that is not UTF-8";
            return false;
        }
        return true;
    }
    return true;
}

}  // namespace

void SettingsXml::WriteEntry(TiXmlElement& map, const std::wstring& key, const std::wstring& value)
{
    // Nothing can look an empty key up; written, it would only come back.
    if (key.empty())
        return;
    auto* entry = new TiXmlElement("add");
    entry->SetAttribute("key", Helpers::ToUtf8(key));
    entry->SetAttribute("value", Helpers::ToUtf8(value));
    map.LinkEndChild(entry);
}

bool SettingsXml::ReadEntry(const TiXmlElement& element, Entry& entry, std::string& reason, bool tolerant)
{
    if (!tolerant && HasChildElement(element)) {
        reason = "an element nested inside the entry \"" + element.ValueStr() + "\"";
        return false;
    }
    if (!ReadAttribute(element, "key", entry.first, reason) || !ReadAttribute(element, "value", entry.second, reason))
        return false;
    if (tolerant && (entry.first.find(L'\uFFFD') != std::wstring::npos ||
                     entry.second.find(L'\uFFFD') != std::wstring::npos)) {
        reason = "the entry \"" + Helpers::ToUtf8(entry.first) + "\" holds bytes that are not UTF-8";
        return false;
    }
    return true;
}

bool SettingsXml::ReadEntries(const TiXmlElement& map, std::vector<Entry>& entries, std::string& reason, bool tolerant)
{
    for (const TiXmlElement* child = map.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        Entry entry;
        std::string why;
        if (!ReadEntry(*child, entry, why, tolerant)) {
            if (!tolerant) {
                reason = why;
                return false;
            }
            reason += (reason.empty() ? "" : "; ") + why;
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool SettingsXml::ReadName(const TiXmlElement& element, std::wstring& name, std::string& reason)
{
    if (!Helpers::TryFromUtf8(element.ValueStr(), name)) {
        reason = "an element name that is not UTF-8";
        return false;
    }
    return true;
}

bool SettingsXml::HasChildElement(const TiXmlElement& element)
{
    return element.FirstChildElement() != nullptr;
}

}  // namespace Sonvia
