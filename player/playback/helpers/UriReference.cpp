/*
 * Resolves a reference by parsing it and its base into parts, choosing each part of the target
 * from one or the other, cleaning the path and joining the parts again. The flags beside the texts
 * keep an empty part apart from a missing one, so a query that is present but empty still gets its
 * "?".
 */
#include "helpers/UriReference.h"

#include "helpers/UriText.h"

#include <vector>

namespace Sonvia::Services {
namespace {

// The base path up to and with its last '/' (RFC 3986, 5.2.3).
std::string Merge(const Helpers::UriParts& base, const std::string& path)
{
    // Without this slash the path would run into the authority: "//host" and "x" would give
    // "//hostx".
    if (base.hasAuthority && base.path.empty())
        return "/" + path;
    const size_t slash = base.path.rfind('/');
    return slash == std::string::npos ? path : base.path.substr(0, slash + 1) + path;
}

std::string Compose(const Helpers::UriParts& parts)
{
    std::string text;
    if (parts.hasScheme)
        text += parts.scheme + ":";
    if (parts.hasAuthority)
        text += "//" + parts.authority;
    text += parts.path;
    if (parts.hasQuery)
        text += "?" + parts.query;
    if (parts.hasFragment)
        text += "#" + parts.fragment;
    return text;
}

}  // namespace

std::string RemoveDotSegments(std::string_view path, bool collapseSlashes)
{
    const bool rooted = !path.empty() && path.front() == '/';
    const std::string_view rest = rooted ? path.substr(1) : path;
    std::vector<std::string_view> kept;
    bool endsInFolder = false;
    size_t start = 0;
    for (;;) {
        size_t end = rest.find('/', start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = rest.size();
        const std::string_view segment = rest.substr(start, end - start);
        // With collapseSlashes an empty segment is dropped like ".", so "a//b" becomes "a/b";
        // otherwise it is kept and comes back as a second slash.
        endsInFolder = segment == "." || segment == ".." || (segment.empty() && collapseSlashes);
        if (segment == "..") {
            // A ".." takes back the segment before it, but never another "..": "a/../../b" gives
            // "../b". With nothing left to take back, a rooted path drops it.
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!rooted)
                kept.push_back(segment);
        } else if (!endsInFolder) {
            kept.push_back(segment);
        }
        if (last)
            break;
        start = end + 1;
    }
    std::string result = rooted ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += '/';
        result += kept[i];
    }
    // A path that ended in a dropped segment names a folder and keeps its slash: "a/b/.." gives
    // "a/", while "a/.." gives an empty text.
    if (endsInFolder && !kept.empty())
        result += '/';
    return result;
}

std::string ResolveUriReference(std::string_view base, std::string_view reference)
{
    const Helpers::UriParts ref = Helpers::UriParts::Parse(reference);
    // Returned as it stands, with any dot segments still in it.
    if (ref.hasScheme || base.empty())
        return std::string(reference);
    const Helpers::UriParts from = Helpers::UriParts::Parse(base);
    Helpers::UriParts target;
    target.hasScheme = from.hasScheme;
    target.scheme = from.scheme;
    if (ref.hasAuthority) {
        target.hasAuthority = true;
        target.authority = ref.authority;
        target.path = ref.path;
        target.hasQuery = ref.hasQuery;
        target.query = ref.query;
    } else {
        target.hasAuthority = from.hasAuthority;
        target.authority = from.authority;
        if (ref.path.empty()) {
            target.path = from.path;
            // A reference with no path, such as "#x", stays on the base's document and keeps its
            // query unless it brings one. The base's own fragment is never taken over.
            target.hasQuery = ref.hasQuery ? true : from.hasQuery;
            target.query = ref.hasQuery ? ref.query : from.query;
        } else {
            target.path = ref.path.front() == '/' ? ref.path : Merge(from, ref.path);
            target.hasQuery = ref.hasQuery;
            target.query = ref.query;
        }
    }
    target.path = RemoveDotSegments(target.path, false);
    target.hasFragment = ref.hasFragment;
    target.fragment = ref.fragment;
    return Compose(target);
}

}  // namespace Sonvia::Services
