#pragma once

#include <string>

namespace Sonvia::API {
class IAction;
class IActionGroup;
}  // namespace Sonvia::API

namespace Sonvia::UI {

// Texts that action groups (plug-ins among them) copy into a caller's
// buffer. The buffer is larger than the documented 256 bytes, and at most
// 255 bytes of what was written count, cut before an unfinished UTF-8
// sequence; whatever a plug-in wrote beyond that is never read.
std::string ReadActionText(API::IAction& action);
std::string ReadGroupName(API::IActionGroup& group);

}  // namespace Sonvia::UI
