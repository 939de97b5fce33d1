#pragma once

#include <string>
#include <string_view>

namespace Sonvia::Services {

// A URI reference resolved against a base (RFC 3986, section 5.2), over
// UTF-8 bytes; nothing is decoded or encoded. A base without a scheme still
// lends its folder to a relative path, so that nested relative bases
// (xml:base="music/" inside xml:base="lists/") add up.
std::string ResolveUriReference(std::string_view base, std::string_view reference);

// A path with its "." and ".." segments removed (and, when asked, runs of
// '/' made one). A rooted path never climbs above its root; a relative one
// keeps the ".." segments it cannot remove.
std::string RemoveDotSegments(std::string_view path, bool collapseSlashes);

}  // namespace Sonvia::Services
