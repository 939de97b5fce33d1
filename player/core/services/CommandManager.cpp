/*
 * Routes text commands and addresses to whatever carries them out: an action group, a registered
 * command group or the command host. ExecuteCommand takes a name with comma-separated arguments,
 * ExecuteUrl an address whose query may name a group and a command; both do nothing when the
 * service is closed or the program is exiting, and log the exceptions they catch. Commands can
 * also be queued with AddPendingCommand and run later by ProcessPendingCommands. mLock guards the
 * groups, the queue and the closed flag, and is released before a group or the host is called, so
 * that code they run can use this service again.
 */
#include "services/CommandManager.h"

#include "FileSystemPath.h"
#include "core/CoreImp.h"
#include "core/IAppUpgrader.h"
#include "core/ICommandHost.h"
#include "core/IServiceCatalog.h"
#include "errors/Exception.h"
#include "errors/SkinException.h"
#include "helpers/AsciiCase.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "helpers/Version.h"
#include "services/ActionManager.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"

#include "WebLocation.h"

#include <climits>
#include <sys/stat.h>

namespace Sonvia::Services {
namespace {

void Refuse(const std::wstring& what)
{
    LogManager::GetInstance()->LogError(L"Command Manager: " + what);
}

// Pieces between commas; an empty piece between two commas counts, empty
// pieces at the end are dropped.
std::vector<std::wstring> SplitArguments(const std::wstring& text)
{
    // For example, "a,,b," splits into "a", "", "b" and "", and the last is dropped; an empty text
    // gives no pieces at all.
    std::vector<std::wstring> pieces;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(L',', start);
        pieces.push_back(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    while (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

// A decimal number ("3", "-2", "3.9", " 7 "), the fraction cut off toward
// zero. False for anything else or a value outside the int range.
bool ReadTruncatedNumber(const std::wstring& text, int& number)
{
    size_t at = 0;
    size_t end = text.size();
    while (at < end && text[at] == L' ')
        ++at;
    while (end > at && text[end - 1] == L' ')
        --end;
    bool negative = false;
    if (at < end && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    long long value = 0;
    size_t digits = 0;
    for (; at < end && text[at] >= L'0' && text[at] <= L'9'; ++at, ++digits) {
        value = value * 10 + (text[at] - L'0');
        // One more than INT_MAX is let through because it is the magnitude of INT_MIN:
        // "-2147483648" is accepted, while "2147483648" gets past here and is refused by the range
        // check below. Stopping inside the loop also keeps value from overflowing on a long row of
        // digits.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (at < end && text[at] == L'.') {
        ++at;
        for (; at < end && text[at] >= L'0' && text[at] <= L'9'; ++at)
            ++digits;
    }
    // digits counts both sides of the point, so ".5" gives 0 and "5." gives 5, while "." is
    // refused. Trailing characters leave at short of end.
    if (digits == 0 || at != end)
        return false;
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    number = static_cast<int>(value);
    return true;
}

bool IsFile(const std::wstring& path)
{
    struct stat info;
    return !path.empty() && stat(sonvia::PathBytes(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The extension in lower case of what the location names ("sns" of
// ".../a.b.SNS" and of a signed link ".../a.sns?token=..."); empty when it
// has none.
std::wstring ExtensionOf(const std::wstring& location)
{
    return sonvia::LocationLowerExtension(location);
}

// A link of the program's own scheme, in any letter case.
bool IsCommandLink(const std::wstring& url)
{
    return Helpers::AsciiLowered(url.substr(0, 6)) == L"sns://";
}

// "user:password@host/..." or "host:8080/..." after "sns://" reads as a
// scheme ("user", "host") with a path; it is the authority of a web address.
bool ReadsAsAuthority(const Helpers::UriParts& uri)
{
    // For "host:8080/a" the path is "8080/a" and its first piece is all digits; for
    // "user:password@host/a" the first piece holds an @.
    if (uri.hasAuthority)
        return false;
    const std::string first = uri.path.substr(0, uri.path.find('/'));
    return first.find('@') != std::string::npos ||
           (!first.empty() && first.find_first_not_of("0123456789") == std::string::npos);
}

void Tell(const std::wstring& text)
{
    LogManager::GetInstance()->LogError(L"Command Manager: " + text);
    if (StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowMessage(text);
}

std::wstring Get(const CommandManager::Parameters& parameters, const wchar_t* key)
{
    const auto found = parameters.find(key);
    return found != parameters.end() ? found->second : std::wstring();
}

}  // namespace

CommandManager::CommandManager() = default;

CommandManager::~CommandManager() = default;

// Opens the service again after Close; groups have to be registered anew, since Close forgets
// them.
void CommandManager::Initialize()
{
    std::lock_guard<std::mutex> guard(mLock);
    mClosed = false;
}

void CommandManager::Close()
{
    std::lock_guard<std::mutex> guard(mLock);
    mGroups.clear();
    mPending.clear();
    mClosed = true;
}

// A second group under the same prefix replaces the first. The pointer is not owned and must stay
// valid until it is replaced or Close is called.
void CommandManager::RegisterCommandGroup(const char* prefix, ICommandGroup* group)
{
    const std::wstring key = Helpers::FromUtf8(prefix != nullptr ? prefix : "");
    std::lock_guard<std::mutex> guard(mLock);
    mGroups[key] = group;
}

ICommandGroup* CommandManager::GetCommandGroup(const char* prefix)
{
    return Group(Helpers::FromUtf8(prefix != nullptr ? prefix : ""));
}

ICommandGroup* CommandManager::Group(const std::wstring& prefix)
{
    std::lock_guard<std::mutex> guard(mLock);
    const auto found = mGroups.find(prefix);
    return found != mGroups.end() ? found->second : nullptr;
}

// A host set on this object wins over the service catalog's. It is looked up at each use and may
// be null, so callers check.
ICommandHost* CommandManager::Host()
{
    if (mHost != nullptr)
        return mHost;
    IServiceCatalog* catalog = CoreImp::Get().GetServiceCatalog();
    return catalog != nullptr ? catalog->GetCommandHost() : nullptr;
}

bool CommandManager::Running()
{
    std::lock_guard<std::mutex> guard(mLock);
    return !mClosed && !CoreImp::Get().IsExiting();
}

bool CommandManager::ExecuteCommand(const std::wstring& command, const std::wstring& argumentText)
{
    if (!Running())
        return false;
    try {
        return Execute(command, argumentText);
    } catch (const Exception& error) {
        Refuse(Helpers::LogQuoted(command) + L" failed: " + error.GetMessage());
    } catch (const std::exception& error) {
        Refuse(Helpers::LogQuoted(command) + L" failed: " + Helpers::FromUtf8(error.what()));
    }
    return false;
}

// Handles ExecuteAction, PlayFile and LoadSkin itself. Any other name goes to the "ae" group with
// the split arguments, and that group's answer is returned.
bool CommandManager::Execute(const std::wstring& command, const std::wstring& argumentText)
{
    const std::vector<std::wstring> arguments = SplitArguments(argumentText);

    if (command == L"ExecuteAction") {
        int action = 0;
        if (arguments.size() < 2) {
            Refuse(L"\"ExecuteAction\" needs a group and an action.");
            return false;
        }
        if (!ReadTruncatedNumber(arguments[1], action)) {
            Refuse(L"\"ExecuteAction\": " + Helpers::LogQuoted(arguments[1]) + L" is not an action number.");
            return false;
        }
        ActionManager* actions = CoreImp::Get().GetActionManager();
        // True means the request was well formed; a group name that is not registered is passed
        // over without a log line.
        if (API::IActionGroup* group = actions != nullptr ? actions->FindActionGroup(arguments[0]) : nullptr)
            group->Execute(action);
        return true;
    }

    if (command == L"PlayFile" || command == L"LoadSkin") {
        if (arguments.empty() || arguments[0].empty()) {
            Refuse(Helpers::LogQuoted(command) + L" needs a location.");
            return false;
        }
        ICommandHost* host = Host();
        if (host == nullptr) {
            Refuse(Helpers::LogQuoted(command) + L": nothing can play or load it now.");
            return false;
        }
        if (command == L"PlayFile") {
            host->PlayFile(arguments[0]);
            return true;
        }
        // A skin error is logged here under the command's name; other exceptions go up to
        // ExecuteCommand.
        try {
            const std::wstring& path = arguments[0];
            if (!IsFile(path)) {
                // A package from the web comes in away from this thread; the
                // Echoverse group loads it then.
                ICommandGroup* echoverses = Group(L"ev");
                if (echoverses == nullptr || !sonvia::IsWebLocation(path) || ExtensionOf(path) != L"sns") {
                    Refuse(L"\"LoadSkin\": " + Helpers::LogQuoted(path) +
                           L" is neither a package file nor the web address of one.");
                    return false;
                }
                Parameters parameters{{L"baseUrl", path}, {ICommandGroup::PlayWhenIdleKey, L"1"}};
                echoverses->ExecuteCommand(L"load", parameters);
                return true;
            }
            if (ExtensionOf(path) == L"sns") {
                host->LoadSkin(path);
                // Playback that is already running is left alone.
                if (!host->IsPlaying())
                    host->PlayCurrentEntry();
            }
        } catch (const SkinException& error) {
            Refuse(L"\"LoadSkin\": " + error.GetMessage());
            return false;
        }
        return true;
    }

    ICommandGroup* engine = Group(L"ae");
    if (engine == nullptr) {
        Refuse(Helpers::LogQuoted(command) + L": no group takes it.");
        return false;
    }
    return engine->ExecuteCommand(command, arguments);
}

// The queue holds one entry per command name: PlayFile with "a" followed by PlayFile with "b"
// leaves only "b".
void CommandManager::AddPendingCommand(const std::wstring& command, const std::wstring& argumentText)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mClosed)
        mPending[command] = argumentText;
}

size_t CommandManager::GetPendingCount()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPending.size();
}

// The queue is taken out under the lock and run without it, because ExecuteCommand locks mLock
// again through Running, and one thread must not lock a std::mutex twice. The commands run in the
// order of their names, not of their arrival: LoadSkin comes before PlayFile. What is queued
// meanwhile waits for the next call.
void CommandManager::ProcessPendingCommands()
{
    std::map<std::wstring, std::wstring> pending;
    {
        std::lock_guard<std::mutex> guard(mLock);
        pending.swap(mPending);
    }
    for (const auto& [command, arguments] : pending)
        ExecuteCommand(command, arguments);
}

// Returns the path of what was opened, or an empty text after telling the user why not. An
// installed package gives back the path it came with, an Echoverse the one the host answers with.
std::wstring CommandManager::OpenPackageFile(const std::wstring& path, bool echoverse, ICommandHost& host)
{
    try {
        if (!echoverse) {
            host.InstallPackageFile(path);
            return path;
        }
        const std::wstring local = host.OpenSkinFile(path);
        if (local.empty()) {
            Tell(L"Failed to Load Echoverse: " + Helpers::LogLine(path));
            return std::wstring();
        }
        if (!host.IsPlaying())
            host.PlayCurrentEntry();
        return local;
    } catch (const Exception& error) {
        Tell(error.GetMessage());
    } catch (const std::exception&) {
        // The container's cipher error: cipher text that is not whole blocks.
        Tell(L"The package " + Helpers::LogLine(path) + L" cannot be opened: it is damaged.");
    }
    return std::wstring();
}

// Splits at each & and then at the first =: "a=1&b=%41&c" gives a as "1" and b as "A", and c is
// skipped. Names are not percent-decoded, and a repeated name keeps its last value. baseUrl is
// written only when there is a query. valid is cleared on a bad value but not set to true, so the
// caller must start it as true.
CommandManager::Parameters CommandManager::ParseQuery(const Helpers::UriParts& uri, std::wstring& url,
                                                      std::wstring& baseUrl, bool* valid)
{
    Parameters parameters;
    if (!uri.hasQuery)
        return parameters;
    const size_t question = url.find(L'?');
    baseUrl = question == std::wstring::npos ? url : url.substr(0, question);

    const std::string& query = uri.query;
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string piece = query.substr(start, amp - start);
        // Moved on before the skip below, so that a piece without = cannot hold the loop in place.
        // After the last piece start is one more than the size, which ends the loop.
        start = amp + 1;
        const size_t equals = piece.find('=');
        if (equals == std::string::npos)
            continue;
        bool wellFormed = true;
        const std::string bytes = Helpers::PercentDecode(std::string_view(piece).substr(equals + 1), &wellFormed);
        std::wstring value;
        if (!Helpers::TryFromUtf8(bytes, value) || !wellFormed) {
            if (valid != nullptr)
                *valid = false;
            // The value is kept even so, for callers such as ParseUrl that pass no valid.
            value = Helpers::FromUtf8(bytes);
        }
        parameters[Helpers::FromUtf8(piece.substr(0, equals))] = value;
    }
    return parameters;
}

CommandManager::Parameters CommandManager::ParseUrl(const std::wstring& url)
{
    std::wstring text = url;
    std::wstring base;
    return ParseQuery(Helpers::UriParts::Parse(Helpers::ToUtf8(url)), text, base);
}

std::wstring CommandManager::ExecuteUrl(const std::wstring& url, int* schemeFlag, Origin origin)
{
    // Answered before the running check, so the caller learns the kind of address even when
    // nothing is done with it.
    if (schemeFlag != nullptr)
        *schemeFlag = IsCommandLink(url) ? 1 : 0;
    if (!Running())
        return std::wstring();
    try {
        return DispatchUrl(url, schemeFlag, origin);
    } catch (const Exception& error) {
        Refuse(L"The address " + Helpers::LogQuoted(url) + L" failed: " + error.GetMessage());
    } catch (const std::exception& error) {
        Refuse(L"The address " + Helpers::LogQuoted(url) + L" failed: " + Helpers::FromUtf8(error.what()));
    }
    return std::wstring();
}

// Works in stages: a command link is turned into an ordinary address with parameters, a version
// demand may stop it, then a named group and command take it, and otherwise the extension or the
// host decides. The query of a plain address is not read, so g, c and v have no effect there.
std::wstring CommandManager::DispatchUrl(const std::wstring& url, int* schemeFlag, Origin origin)
{
    Parameters parameters;
    std::wstring baseUrl;
    std::wstring text = url;
    int scheme = 0;
    bool valid = true;

    // A scheme is read in any letter case.
    if (IsCommandLink(text)) {
        std::wstring rest = text.substr(6);
        const Helpers::UriParts uri = Helpers::UriParts::Parse(Helpers::ToUtf8(rest));
        if (!uri.hasScheme || ReadsAsAuthority(uri)) {
            if (rest.compare(0, 6, L"http//") == 0)
                rest = rest.substr(6);
            rest = L"http://" + rest;
        }
        text = rest;
        std::wstring copy = text;
        parameters = ParseQuery(uri, copy, baseUrl, &valid);
        scheme = 1;
    }
    if (schemeFlag != nullptr)
        *schemeFlag = scheme;
    if (!valid) {
        Refuse(L"The address " + Helpers::LogQuoted(url) + L" has a malformed query; nothing was done.");
        return std::wstring();
    }
    if (baseUrl.empty())
        baseUrl = text;

    const std::wstring required = parameters[L"v"];
    if (!required.empty()) {
        // When CheckVersion answers true, the address goes no further and the result is empty.
        IAppUpgrader* upgrader = CoreImp::Get().GetAppUpgrader();
        if (upgrader != nullptr && upgrader->CheckVersion(Version(required), true, true))
            return std::wstring();
    }
    // Written after the query was read, so a baseUrl in the query cannot take its place.
    parameters[L"baseUrl"] = baseUrl;
    // Only this service asks a group to play once a package is in.
    parameters.erase(ICommandGroup::PlayWhenIdleKey);
    const std::wstring group = parameters[L"g"];
    // A command counts only together with a group; with either one empty the extension decides.
    const std::wstring command = group.empty() ? std::wstring() : parameters[L"c"];

    if (!group.empty() && !command.empty()) {
        if (ICommandGroup* target = Group(group))
            target->ExecuteCommand(command, parameters);
        else
            Refuse(L"The address " + Helpers::LogQuoted(url) + L" names the group " + Helpers::LogQuoted(group) +
                   L", which nobody serves.");
        return Get(parameters, L"returnValue");
    }

    const std::wstring extension = ExtensionOf(baseUrl);
    ICommandHost* host = Host();
    // A web address is never looked for on this machine, even one without a host.
    if (origin == Origin::User && scheme == 0 && host != nullptr && !sonvia::IsWebLocation(text) && IsFile(text)) {
        // Only package files are opened here; other local files go on to the playlist below.
        if (extension == L"sns" || extension == L"sna")
            return OpenPackageFile(text, extension == L"sns", *host);
    }
    if (extension == L"sns" || extension == L"sna") {
        const bool echoverse = extension == L"sns";
        if (ICommandGroup* target = Group(echoverse ? L"ev" : L"qm")) {
            // Once the Echoverse is in, the current entry plays with it when
            // nothing does (the group does it: the package may come later).
            if (echoverse)
                parameters[ICommandGroup::PlayWhenIdleKey] = L"1";
            target->ExecuteCommand(echoverse ? L"load" : L"package", parameters);
        } else {
            Refuse(L"The address " + Helpers::LogQuoted(url) + L" cannot be opened now.");
        }
    } else if (host == nullptr) {
        Refuse(L"The address " + Helpers::LogQuoted(url) + L" cannot be played now.");
    } else if (scheme == 1) {
        // A command link goes straight to the host, without a playlist entry being made here.
        host->PlayFile(text);
    } else {
        // A plain address is added to the active playlist and played from there; a negative index
        // means it was not added.
        const int playlist = host->GetActivePlaylistId();
        const int index = host->AddLocations(playlist, {text});
        if (index >= 0)
            host->PlayEntry(playlist, index);
        else
            Refuse(L"The address " + Helpers::LogQuoted(url) + L" could not be added to the playlist.");
    }
    return Get(parameters, L"returnValue");
}

}  // namespace Sonvia::Services
