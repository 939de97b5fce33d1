/*
 * Holds text settings under one mutex and moves them to and from XML. Deserialize parses the
 * stream into a document within the size and depth limits and passes it to FromXml, which gathers
 * the entries aside and merges them only once they are accepted. Serialize goes the other way
 * through ToXml. Both steps are virtual, so a derived class changes the XML form without touching
 * the stream handling. The mutex guards the entries and the read error, and is not held while
 * logging or firing events.
 */
#include "settings/PropertyMap.h"

#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "helpers/XmlDocumentReader.h"
#include "settings/PropertyEventArgs.h"
#include "settings/SettingsXml.h"

#include <cstdio>
#include <ostream>
#include <tinyxml.h>

namespace Sonvia {

PropertyMap::PropertyMap(const std::wstring& name) : mName(name) {}

PropertyMap::~PropertyMap() = default;

void PropertyMap::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    out << document;
}

void PropertyMap::Deserialize(std::istream& in)
{
    if (in.fail()) {
        // A file that could not be opened: nothing to read, nothing to report.
        std::lock_guard<std::mutex> guard(mLock);
        mReadError = L"the stream could not be read";
        return;
    }
    TiXmlDocument document;
    std::string reason;
    Helpers::XmlDocumentReader::Limits limits;
    limits.maxBytes = SettingsXml::MaxBytes;
    limits.maxDepth = SettingsXml::MaxDepth;
    // Only a tolerant read has invalid bytes replaced; in Whole mode they are left for the reader
    // to judge.
    limits.replaceInvalidUtf8 = mReadMode == ReadMode::Tolerant;
    if (!Helpers::XmlDocumentReader::Read(in, document, reason, limits)) {
        Refuse(reason);
        return;
    }
    FromXml(&document);
}

void PropertyMap::ToXml(TiXmlNode* parent)
{
    if (parent == nullptr)
        return;
    auto* element = new TiXmlElement(Helpers::ToUtf8(mName));
    for (const auto& [key, value] : GetEntries())
        SettingsXml::WriteEntry(*element, key, value);
    parent->LinkEndChild(element);
}

void PropertyMap::FromXml(TiXmlNode* parent)
{
    if (parent == nullptr)
        return;
    // Only the first element of this name is read; a missing one is no error and clears the one
    // recorded before.
    const TiXmlElement* element = parent->FirstChildElement(Helpers::ToUtf8(mName));
    if (element == nullptr) {
        ClearReadError();
        return;
    }
    std::vector<SettingsXml::Entry> entries;
    std::string reason;
    const bool tolerant = mReadMode == ReadMode::Tolerant;
    if (!SettingsXml::ReadEntries(*element, entries, reason, tolerant)) {
        Refuse(reason);
        return;
    }
    // In a tolerant read that succeeds, the reason lists what was passed over instead of telling
    // why it was refused.
    if (tolerant && !reason.empty())
        LogLeftOut(reason);
    SetAll(entries);
    ClearReadError();
}

std::wstring PropertyMap::Get(const std::wstring& key) const
{
    std::lock_guard<std::mutex> guard(mLock);
    const auto found = mEntries.find(key);
    // An absent key and a key stored with an empty value look the same to the caller.
    return found == mEntries.end() ? std::wstring() : found->second;
}

void PropertyMap::Set(const std::wstring& key, const std::wstring& value)
{
    std::lock_guard<std::mutex> guard(mLock);
    mEntries[key] = value;
}

void PropertyMap::Remove(const std::wstring& key)
{
    std::lock_guard<std::mutex> guard(mLock);
    mEntries.erase(key);
}

void PropertyMap::Clear()
{
    std::lock_guard<std::mutex> guard(mLock);
    mEntries.clear();
}

void PropertyMap::FireChanged(int reason)
{
    PropertyEventArgs args(reason);
    // Fired without the lock, so handlers may call Get and Set. The arguments live on this stack
    // frame, so delivery has to be finished when Fire returns.
    Changed.Fire(&args, false);
}

void PropertyMap::Dump() const
{
    std::printf("----- %s ------\n", Helpers::ToUtf8(mName).c_str());
    for (const auto& [key, value] : GetEntries())
        std::printf("key = %s, value = %s\n", Helpers::ToUtf8(key).c_str(), Helpers::ToUtf8(value).c_str());
}

// A copy taken under the lock: ToXml and Dump walk it while other threads go on writing.
PropertyMap::Entries PropertyMap::GetEntries() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mEntries;
}

std::wstring PropertyMap::GetReadError() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mReadError;
}

void PropertyMap::Refuse(const std::string& reason)
{
    const std::wstring text = Helpers::FromUtf8(reason);
    // Logged before the lock is taken, so that readers do not wait for the log; mName is const and
    // needs no lock.
    Helpers::CoreLog::LogError(L"Settings \"" + mName + L"\" not read: " + text);
    std::lock_guard<std::mutex> guard(mLock);
    mReadError = text;
}

void PropertyMap::LogLeftOut(const std::string& reason) const
{
    Helpers::CoreLog::LogError(L"Settings \"" + mName + L"\": left out " + Helpers::FromUtf8(reason));
}

void PropertyMap::ClearReadError()
{
    std::lock_guard<std::mutex> guard(mLock);
    mReadError.clear();
}

void PropertyMap::SetAll(const std::vector<std::pair<std::wstring, std::wstring>>& entries)
{
    // One lock for the whole batch, so a reader on another thread sees none or all of it. Merging
    // b=3, c=4, c=5 into a=1, b=2 leaves a=1, b=3, c=5: the later of two equal keys wins.
    std::lock_guard<std::mutex> guard(mLock);
    for (const auto& [key, value] : entries)
        mEntries[key] = value;
}

}  // namespace Sonvia
