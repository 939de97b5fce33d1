#pragma once

#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"
#include "events/SnEvent.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia {

// A named section of settings: text keys to text values, ordered by code point
// (case-sensitive), with a change event. Written as one XML element named after
// the map holding one "add" element per entry. Safe to read from worker threads
// while the GUI thread writes.
class PropertyMap : public API::ISerializable, public API::IXMLSerializable {
public:
    using Entries = std::map<std::wstring, std::wstring>;

    // How a document is read. Whole: anything out of form refuses it whole
    // (the files the program writes itself). Tolerant: for files written by
    // hand or by other programs; bytes that are not UTF-8 and elements nested
    // inside entries are passed over, entries holding such bytes are left
    // out, and the rest is read. The size and depth limits hold either way.
    enum class ReadMode { Whole, Tolerant };

    explicit PropertyMap(const std::wstring& name);
    ~PropertyMap() override;
    PropertyMap(const PropertyMap&) = delete;
    PropertyMap& operator=(const PropertyMap&) = delete;

    // The map as a whole XML document (TinyXML's stream output).
    void Serialize(std::ostream& out) override;
    // Reads a whole XML document and merges it in. Input that is not well
    // formed, too large, nested too deeply or not in the settings form is refused
    // whole (logged, GetReadError tells why) and changes nothing.
    void Deserialize(std::istream& in) override;

    // Appends the map's element to parent.
    void ToXml(TiXmlNode* parent) override;
    // Merges in the entries of parent's first child element named after the map;
    // entries it does not mention keep their values. Nothing when there is none.
    void FromXml(TiXmlNode* parent) override;
    // The value, empty for an absent key (which is not added).
    virtual std::wstring Get(const std::wstring& key) const;
    // Stores or replaces. Fires nothing.
    virtual void Set(const std::wstring& key, const std::wstring& value);
    virtual void Remove(const std::wstring& key);
    virtual void Clear();
    // Fires Changed with PropertyEventArgs(reason) on this thread, not marshalled.
    virtual void FireChanged(int reason);
    // The entries on standard output.
    virtual void Dump() const;

    SONVIA_RESERVED_SLOTS

    const std::wstring& GetName() const { return mName; }
    Entries GetEntries() const;
    // Why the last Deserialize or FromXml refused its input; empty when it did not.
    std::wstring GetReadError() const;
    void SetReadMode(ReadMode mode) { mReadMode = mode; }
    ReadMode GetReadMode() const { return mReadMode; }

    SnEvent Changed;

protected:
    // Logs and records a refused document.
    void Refuse(const std::string& reason);
    void ClearReadError();
    // Stores entries read from a checked document.
    void SetAll(const std::vector<std::pair<std::wstring, std::wstring>>& entries);
    // Logs what a tolerant read left out.
    void LogLeftOut(const std::string& reason) const;

private:
    const std::wstring mName;
    mutable std::mutex mLock;
    Entries mEntries;
    std::wstring mReadError;
    ReadMode mReadMode = ReadMode::Whole;
};

}  // namespace Sonvia
