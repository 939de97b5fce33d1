#include "formats/PlaylistEntryLocations.h"

#include "FileSystemPath.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/UriReference.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

#include "WebLocation.h"

#include <climits>
#include <cmath>
#include <cwchar>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Services {
namespace {

bool IsAsciiNamed(const std::string& text, const char* name)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i])
            return false;
    }
    return i == text.size();
}

// A URI rather than a path: a scheme of two letters or more (so that "C:"
// stays a drive) followed by "//", any "file:" text, or a web location also
// without a host ("http:/etc/x"). "Intro: Overture.mp3" is a file name.
bool IsUri(const Helpers::UriParts& parts)
{
    return parts.hasScheme && parts.scheme.size() >= 2 &&
           (parts.hasAuthority || IsAsciiNamed(parts.scheme, "file") ||
            sonvia::IsWebLocation(std::string(parts.scheme) + ":"));
}

// A path another system wrote: "C:\Music\a.mp3", "D:/a.mp3".
bool IsDrivePath(const std::string& text)
{
    return text.size() >= 3 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
           text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

bool HasControlCharacter(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

std::string WithForwardSlashes(std::string text)
{
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    return text;
}

// Bytes of a path, resolved or decoded from an escaped file address.
std::wstring Wide(const std::string& bytes)
{
    return sonvia::PathText(bytes);
}

std::string WorkingFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string("/");
}

// The name a song without a title gets: its file name without the
// extension, decoded for a web address; the location itself when that is empty.
std::wstring NameOf(const std::wstring& location)
{
    std::wstring name = FileNameParts::Split(location).name;
    const Helpers::UriParts parts = Helpers::UriParts::Parse(Helpers::ToUtf8(location));
    if (IsUri(parts))
        name = FileNameParts::Split(Wide(Helpers::PercentDecode(parts.path))).name;
    return name.empty() ? location : name;
}

// Seconds as the library's milliseconds: the leading number of the text,
// "-1000" for a negative one (unknown, or a stream); false when there is none.
bool SecondsToMilliseconds(const std::wstring& seconds, std::wstring& milliseconds)
{
    const wchar_t* start = seconds.c_str();
    wchar_t* end = nullptr;
    const double value = std::wcstod(start, &end);
    if (end == start || std::isnan(value))
        return false;
    if (value < 0) {
        milliseconds = L"-1000";
        return true;
    }
    const double scaled = std::round(value * 1000.0);
    milliseconds = std::to_wstring(scaled >= static_cast<double>(INT_MAX) ? static_cast<long>(INT_MAX)
                                                                           : static_cast<long>(scaled));
    return true;
}

}  // namespace

PlaylistEntryLocations::PlaylistEntryLocations(const std::wstring& listLocation, const std::wstring& extension)
{
    mUris = sonvia::LowerExtension(extension) == L"xspf";
    mSeconds = !mUris;

    std::wstring path;
    if (FileUriPath(listLocation, path) || IsLocal(listLocation)) {
        if (path.empty())
            path = listLocation;
        std::string utf8 = sonvia::PathBytes(path);
        if (utf8.empty() || utf8[0] != '/')
            utf8 = WorkingFolder() + "/" + utf8;
        const size_t slash = utf8.rfind('/');
        mBase = RemoveDotSegments(utf8.substr(0, slash + 1), true);
    } else {
        mRemote = true;
        mBase = Helpers::ToUtf8(listLocation);
    }
}

std::wstring PlaylistEntryLocations::Shown(const std::wstring& resolved) const
{
    const std::string utf8 = sonvia::PathBytes(resolved);
    if (mRemote || utf8.size() <= mBase.size() || utf8.compare(0, mBase.size(), mBase) != 0)
        return resolved;
    return Wide(utf8.substr(mBase.size()));
}

bool PlaylistEntryLocations::IsLocal(const std::wstring& location)
{
    return !IsUri(Helpers::UriParts::Parse(Helpers::ToUtf8(location)));
}

bool PlaylistEntryLocations::FileUriPath(const std::wstring& uri, std::wstring& path)
{
    const Helpers::UriParts parts = Helpers::UriParts::Parse(Helpers::ToUtf8(uri));
    if (!parts.hasScheme || !IsAsciiNamed(parts.scheme, "file"))
        return false;
    if (parts.hasAuthority && !parts.authority.empty() && !IsAsciiNamed(parts.authority, "localhost"))
        return false;
    bool wellFormed = true;
    const std::string decoded = Helpers::PercentDecode(parts.path, &wellFormed);
    if (!wellFormed || decoded.empty() || decoded[0] != '/' || decoded.find('\0') != std::string::npos)
        return false;
    path = Wide(RemoveDotSegments(decoded, true));
    return !path.empty();
}

std::string PlaylistEntryLocations::ResolveRelative(const std::string& relative) const
{
    if (mRemote)
        return ResolveUriReference(mBase, relative);
    return RemoveDotSegments(relative[0] == '/' ? relative : mBase + relative, true);
}

std::wstring PlaylistEntryLocations::Resolve(const std::wstring& written) const
{
    // A NUL would end the path early: a name it cannot be.
    if (written.find(L'\0') != std::wstring::npos)
        return std::wstring();
    const std::string text = mRemote ? Helpers::ToUtf8(written) : sonvia::PathBytes(written);
    if (text.empty())
        return std::wstring();
    const Helpers::UriParts parts = Helpers::UriParts::Parse(text);
    // A URI escapes what is no text; a raw line break in one is no address.
    if ((mUris || IsUri(parts)) && HasControlCharacter(text))
        return std::wstring();
    if (IsUri(parts)) {
        std::wstring path;
        if (IsAsciiNamed(parts.scheme, "file"))
            return FileUriPath(written, path) ? path : std::wstring();
        return written;
    }
    if (IsDrivePath(text))
        return written;
    if (!mUris) {
        if (!mRemote)
            return Wide(ResolveRelative(WithForwardSlashes(text)));
        // A path in a list from the web stays as written: it names nothing there.
        // A relative one is no URI reference yet ("Intro: a.mp3" has no scheme).
        return text[0] == '/' ? written : Wide(ResolveRelative("./" + WithForwardSlashes(text)));
    }
    // A relative URI reference: escaped, and without another host.
    if (parts.hasAuthority || parts.path.empty())
        return std::wstring();
    if (mRemote)
        return Wide(ResolveRelative(text));
    bool wellFormed = true;
    const std::string decoded = Helpers::PercentDecode(parts.path, &wellFormed);
    if (!wellFormed || decoded.find('\0') != std::string::npos)
        return std::wstring();
    return Wide(ResolveRelative(decoded));
}

PlaylistEntryLocations::Entry PlaylistEntryLocations::Locate(const std::wstring& written, const AudioCheck& playable,
                                                            std::wstring& resolved, API::MetaMap& tags,
                                                            std::wstring& why) const
{
    if (written.empty()) {
        why = L"an entry without a location";
        return Entry::NoLocation;
    }
    resolved = Resolve(written);
    if (resolved.empty()) {
        why = Helpers::LogQuoted(written) + L" names nothing that can be played";
        return Entry::NoLocation;
    }
    // Before anything looks at this machine's files for it.
    if (mRemote && !IsWebLocation(resolved)) {
        why = Helpers::LogQuoted(resolved) + L" is not a web location";
        return Entry::NotWeb;
    }
    if (!IsLocal(resolved))
        return Entry::Ready;
    const std::string utf8 = sonvia::PathBytes(resolved);
    struct stat info;
    if (stat(utf8.c_str(), &info) != 0) {
        why = Helpers::LogQuoted(resolved) + L" does not exist";
        return Entry::Missing;
    }
    if (S_ISDIR(info.st_mode)) {
        why = Helpers::LogQuoted(resolved) + L" is a folder";
        return Entry::Folder;
    }
    // A pipe or a device would keep the engine's read waiting.
    if (!S_ISREG(info.st_mode)) {
        why = Helpers::LogQuoted(resolved) + L" is no plain file";
        return Entry::NotAudio;
    }
    if (!playable)
        return Entry::Ready;
    if (access(utf8.c_str(), R_OK) != 0) {
        why = Helpers::LogQuoted(resolved) + L" cannot be read";
        return Entry::NotAudio;
    }
    if (!playable(resolved, tags)) {
        why = Helpers::LogQuoted(resolved) + L" is no audio file the player can open";
        return Entry::NotAudio;
    }
    return Entry::Ready;
}

PlaylistEntryLocations::Entry PlaylistEntryLocations::Prepare(API::MetaMap& record, std::wstring& why,
                                                             const AudioCheck& playable,
                                                             const std::vector<std::wstring>& otherLocations) const
{
    const auto location = record.find(API::LOCATION);
    const std::wstring written = location != record.end() ? location->second : std::wstring();
    std::wstring resolved;
    API::MetaMap tags;
    Entry entry = Locate(written, playable, resolved, tags, why);
    for (size_t other = 0; entry != Entry::Ready && other < otherLocations.size(); ++other) {
        std::wstring unused;
        tags.clear();
        if (Locate(otherLocations[other], playable, resolved, tags, unused) == Entry::Ready)
            entry = Entry::Ready;
    }
    if (entry != Entry::Ready)
        return entry;
    why.clear();
    record[API::LOCATION] = resolved;

    const auto name = record.find(API::NAME);
    if (name == record.end() || name->second.empty() || name->second == written) {
        const auto title = tags.find(API::NAME);
        record[API::NAME] = title != tags.end() && !title->second.empty() ? title->second : NameOf(resolved);
    }

    const auto time = record.find(API::TIME);
    if (mSeconds && time != record.end()) {
        std::wstring milliseconds;
        if (SecondsToMilliseconds(time->second, milliseconds))
            time->second = milliseconds;
        else
            record.erase(time);
    }
    // What the list says stays; the file tells the rest, and the length the
    // list did not know ("-1").
    const auto length = record.find(API::TIME);
    if (length != record.end() && length->second == L"-1000" && tags.count(API::TIME) != 0)
        record.erase(length);
    record.insert(tags.begin(), tags.end());
    return Entry::Ready;
}

}  // namespace Sonvia::Services
