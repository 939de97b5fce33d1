#pragma once

namespace Sonvia::UI {

// A scope for objects released in bulk at its end. Nothing on this platform
// needs one; the class keeps the shape its users expect.
class CAutoRelease {
public:
    void Create() {}
    void Release() {}
};

}  // namespace Sonvia::UI
