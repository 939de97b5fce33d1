#pragma once

#include "settings/PropertyMap.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TiXmlElement;

namespace Sonvia {

// The settings store: a PropertyMap of its own entries plus named sections,
// each a PropertyMap. Written as one element holding its entries, then one
// element per section in name order.
//
// The collection keeps every section object it made or was given until it is
// itself destroyed: Clear and SetSection over a name only drop the table entry,
// so a section pointer obtained earlier stays usable. RemoveSection destroys.
class PropertyCollection : public PropertyMap {
public:
    explicit PropertyCollection(const std::wstring& name);
    ~PropertyCollection() override;

    void ToXml(TiXmlNode* parent) override;
    // Reads parent's first child element, whatever its name: a child without
    // child elements is an entry of the collection, a child with child elements a
    // section of that name. Merges; refuses the document whole when anything in
    // it is out of form, unless read tolerantly (see ReadMode), when every
    // section is read as far as it can be.
    void FromXml(TiXmlNode* parent) override;
    // Drops the section table (the section objects stay alive), then the entries.
    void Clear() override;
    void Dump() const override;

    // Stores a heap object (new) under the name; the collection keeps it alive
    // until it is destroyed. A section stored before under the name is not destroyed.
    virtual void SetSection(const std::wstring& name, PropertyMap* section);
    // Destroys the section stored under the name and forgets the name.
    virtual void RemoveSection(const std::wstring& name);
    // The section stored under the name, made empty when there is none. Never null.
    virtual PropertyMap* GetSection(const std::wstring& name);

    std::map<std::wstring, PropertyMap*> GetSections() const;

private:
    void ReadTolerantly(TiXmlElement* root);
    void Keep(PropertyMap* section);

    mutable std::mutex mSectionLock;
    std::map<std::wstring, PropertyMap*> mSections;
    std::vector<std::unique_ptr<PropertyMap>> mKept;
};

}  // namespace Sonvia
