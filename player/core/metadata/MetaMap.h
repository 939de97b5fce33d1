#pragma once

#include "api/IMetadata.h"
#include "metadata/Metadata_Type.h"

#include <map>
#include <memory>
#include <string>

namespace Sonvia::API {

// The metadata record of one song, stream or Echoverse: an ordered map from key
// to wide text that callers read, write and walk directly (operator[] of an
// absent key inserts an empty text), and its IMetadata face for plug-ins.
// One thread at a time.
class MetaMap : public IMetadata, public std::map<Metadata_Type, std::wstring> {
public:
    MetaMap() = default;
    // Copies take the entries and share the text the source's GetValue (or
    // GetTypeName) handed out last, so that text stays valid while either
    // record keeps it; the source's next call makes a new text.
    MetaMap(const MetaMap& other);
    MetaMap& operator=(const MetaMap& other);
    ~MetaMap() override;

    const char* GetValue(Metadata_Type key) override;
    int SetValue(Metadata_Type key, const char* utf8) override;
    const char* GetTypeName(Metadata_Type key) override;
    bool HasValue(Metadata_Type key) override;
    int RemoveValue(Metadata_Type key) override;
    bool IsEmpty() override;
    void Clear() override;

    // Frees the record: a MetaMap handed out through IMetadata belongs to the receiver.
    int Release() override;

    SONVIA_RESERVED_SLOTS

    // The name tables: empty (every name -1, every key "") until InitTables,
    // which the core calls while it creates the services; ClearTables at shutdown.
    static void InitTables();
    static void ClearTables();
    static Metadata_Type GetTypeFromName(const std::wstring& name);
    static std::wstring GetNameFromType(Metadata_Type key);

private:
    // Hands out a new text, leaving any earlier one to the records that share it.
    const char* KeepText(std::string text);

    // The text GetValue or GetTypeName returned last (shared with copies).
    std::shared_ptr<const std::string> mValueText;
};

}  // namespace Sonvia::API
