#pragma once

namespace Sonvia {

// The interface resource store (images, colours, fonts), which lives with the
// windows. The application shell hands it to the core, which loads it while it
// initialises and unloads it at close.
class IResourceStore {
public:
    virtual ~IResourceStore() {}
    // May throw Sonvia::Exception, which passes to the core's caller.
    virtual void Load(bool packagingMode) = 0;
    virtual void Unload() = 0;
};

}  // namespace Sonvia
