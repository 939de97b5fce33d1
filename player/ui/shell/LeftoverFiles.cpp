#include "LeftoverFiles.h"

#include "FileSystemPath.h"
#include "HomeFolder.h"
#include "helpers/LogText.h"
#include "helpers/TemporaryBeside.h"
#include "services/LogManager.h"
#include "services/PathManager.h"

#include <algorithm>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::UI::LeftoverFiles {
namespace {

namespace TemporaryBeside = Helpers::TemporaryBeside;

using Rule = std::function<bool(const std::string& name)>;

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Letters and digits only from `from` to the end: at least `min` of them,
// and at most `max` when it is not 0.
bool LettersAndDigits(const std::string& text, size_t from, size_t min, size_t max)
{
    const size_t size = text.size() - std::min(from, text.size());
    if (size < min || (max > 0 && size > max))
        return false;
    for (size_t at = from; at < text.size(); ++at) {
        if (!IsLetterOrDigit(text[at]))
            return false;
    }
    return true;
}

// "<prefix>XXXXXX<rest>": the six letters and digits mkstemp puts in; `rest`
// gets what follows them.
bool Random(const std::string& name, const std::string& prefix, std::string& rest)
{
    if (!StartsWith(name, prefix) || name.size() < prefix.size() + 6)
        return false;
    for (size_t at = prefix.size(); at < prefix.size() + 6; ++at) {
        if (!IsLetterOrDigit(name[at]))
            return false;
    }
    rest = name.substr(prefix.size() + 6);
    return true;
}

bool RandomOnly(const std::string& name, const std::string& prefix)
{
    std::string rest;
    return Random(name, prefix, rest) && rest.empty();
}

// A new GUID's text (Guid::Generate): 8-4-4-4-12 hexadecimal digits in lower case.
bool GuidText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// WebFileFetch: "<stem>-XXXXXX.<extension>" of the kinds fetched, and the
// web client's "<copy>.part" beside it while the transfer runs.
bool FetchedCopy(const std::string& name)
{
    static const char* const stems[] = {"package", "visual", "playlist", "media", "search", "icon", "video-page"};
    for (const std::string& candidate : {name, EndsWith(name, ".part") ? name.substr(0, name.size() - 5) : ""}) {
        for (const char* stem : stems) {
            std::string rest;
            if (Random(candidate, std::string(stem) + "-", rest) && !rest.empty() && rest[0] == '.' &&
                LettersAndDigits(rest, 1, 1, 0))
                return true;
        }
    }
    return false;
}

bool InTemporaryFolder(const std::string& name)
{
    // A file written there through a temporary file beside it (a playlist
    // for sharing, a package) as much as the rest.
    if (FetchedCopy(name) || TemporaryBeside::IsOne(name))
        return true;
    std::string rest;
    // A plug-in's download (PluginManager::Install) and its ".part".
    if (Random(name, "plugin-", rest) && (rest.empty() || rest == ".part"))
        return true;
    // The first bytes of a stream, kept for its tags (the input module's
    // CBassStreamingDecoder): "stream-XXXXXX" and an extension of up to five.
    if (Random(name, "stream-", rest) && (rest.empty() || (rest[0] == '.' && LettersAndDigits(rest, 1, 1, 5))))
        return true;
    // The AAC decoder add-on on its way (AacDecoderInstaller); the whole
    // download is kept for a later attempt.
    if (name == "libbass_aac.so.part")
        return true;
    // A playlist written for sharing (PlaylistManager::SharePlaylist).
    return EndsWith(name, ".xspf") && GuidText(name.substr(0, name.size() - 5));
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A plain file of this user by that name in the folder goes; anything else stays.
bool RemoveIfOurs(int folder, const std::string& name)
{
    struct stat info;
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return ::unlinkat(folder, name.c_str(), 0) == 0;
}

void Sweep(const std::string& folder, const Rule& rule, std::vector<std::string>& removed)
{
    if (folder.empty())
        return;
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    DIR* entries = ::fdopendir(descriptor);
    if (entries == nullptr) {
        ::close(descriptor);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && rule(name))
            names.push_back(name);
    }
    for (const std::string& name : names) {
        if (RemoveIfOurs(::dirfd(entries), name))
            removed.push_back(folder + "/" + name);
    }
    ::closedir(entries);
}

}  // namespace

Places Of(const Services::PathManager& paths)
{
    Places places;
    places.temporary = sonvia::PathBytes(paths.GetTempFolder());
    places.skins = sonvia::PathBytes(paths.GetSkinsFolder());
    places.visual = sonvia::PathBytes(paths.GetVisualFolder());
    places.optionsFile = sonvia::PathBytes(paths.GetOptionsFile());
    places.plugins = sonvia::PathBytes(paths.GetPluginFolder());
    places.executable = sonvia::PathBytes(paths.GetExecutableFolder());
    // Where the scene's movie player looks (Web::TrustFile), in the home folder.
    const std::string home = FindHomeFolder().path;
    if (!home.empty())
        places.movieTrust = home + "/Macromedia/Flash Player/#Security/FlashPlayerTrust";
    places.libraryFile = sonvia::PathBytes(paths.GetMediaDatabaseFile());
    places.playerIdFile = sonvia::PathBytes(paths.GetPlayerDataFile());
    return places;
}

std::vector<std::string> RemoveAll(const Places& places)
{
    const std::string backup = NameOf(places.libraryFile) + ".backup.partial";
    const std::string options = NameOf(places.optionsFile);
    const std::string playerId = NameOf(places.playerIdFile);
    // Only the program's temporary files: what a user or another program
    // puts in these folders ("Live.sns.part" of a browser, "Party.sns.bkp")
    // stays, whatever it is named like.
    const Rule ownTemporary = [](const std::string& name) { return TemporaryBeside::IsOne(name); };
    const std::pair<std::string, Rule> sweeps[] = {
        {places.temporary, &InTemporaryFolder},
        // Echoverses saved or copied in.
        {places.skins, ownTemporary},
        // The scene page, pictures copied in.
        {places.visual, ownTemporary},
        // Of the settings folder only the options file is the program's to write.
        {places.optionsFile.empty() ? std::string() : FolderOf(places.optionsFile),
         [options](const std::string& name) { return TemporaryBeside::IsOne(name, options); }},
        // PluginManager writes a plug-in as ".install-XXXXXX" and renames it into place.
        {places.plugins, [](const std::string& name) { return RandomOnly(name, ".install-"); }},
        // AacDecoderInstaller copies the add-on to ".libbass_aac.so.XXXXXX" beside its place.
        {places.executable, [](const std::string& name) { return RandomOnly(name, ".libbass_aac.so."); }},
        // Web::TrustFile writes ".SONVIA-Trust.XXXXXX" and renames it into place.
        {places.movieTrust, [](const std::string& name) { return RandomOnly(name, ".SONVIA-Trust."); }},
        // The library's backup is copied to "<file>.backup.partial" before an upgrade.
        {places.libraryFile.empty() ? std::string() : FolderOf(places.libraryFile),
         [backup](const std::string& name) { return name == backup; }},
        {places.playerIdFile.empty() ? std::string() : FolderOf(places.playerIdFile),
         [playerId](const std::string& name) { return TemporaryBeside::IsOne(name, playerId); }},
    };
    std::vector<std::string> removed;
    for (const auto& [folder, rule] : sweeps)
        Sweep(folder, rule, removed);
    for (const std::string& path : removed)
        Services::LogManager::GetInstance()->LogWarning(L"Start: removed " + Helpers::LogQuoted(sonvia::PathText(path)) +
                                                        L", a temporary file a run of the program that did not end left.");
    return removed;
}

}  // namespace Sonvia::UI::LeftoverFiles
