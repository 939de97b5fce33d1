#pragma once

#include "api/ICommandGroup.h"
#include "api/IService.h"
#include "helpers/UriText.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Sonvia::Services {

class ICommandHost;

// Lets web pages, the scene movie, links and files opened from the system
// drive the player with text: a registry of command groups ("ae" engine,
// "ev" Echoverses, "qm" playlists, "pm" plug-ins), the "sns://" scheme, and
// text commands with comma-separated arguments ("ExecuteAction", "PlayFile",
// "LoadSkin", anything else to "ae"), some queued until the main window is
// idle.
//
// Everything here comes from outside the program: a command can only do what
// the user could do through the program's own windows, and input that is
// malformed (missing arguments, unknown groups, numbers out of range, bad
// percent escapes, escapes that are not UTF-8) is refused with a log line.
// Once closed (or once the program is exiting) nothing is run any more.
class CommandManager : public API::IService {
public:
    using Parameters = std::map<std::wstring, std::wstring>;

    CommandManager();
    ~CommandManager() override;

    void Initialize() override;
    // Forgets the groups and the pending commands; nothing runs afterwards.
    void Close() override;
    const char* GetName() override { return "Command Manager"; }

    // Replaces whatever was registered under the prefix (UTF-8).
    void RegisterCommandGroup(const char* prefix, ICommandGroup* group);
    // Null when none. Any thread (the scene movie's link asks for "ae").
    ICommandGroup* GetCommandGroup(const char* prefix);

    // One text command; true when it was executed.
    bool ExecuteCommand(const std::wstring& command, const std::wstring& argumentText);
    // Queues a command for the next idle time, replacing a pending one of the
    // same name.
    void AddPendingCommand(const std::wstring& command, const std::wstring& argumentText);
    // Runs the pending commands in name order and empties the queue (the
    // main window's idle work, GUI thread).
    void ProcessPendingCommands();
    size_t GetPendingCount();

    // The query's key=value pairs, values percent-decoded (a later key wins;
    // pieces without "=" are skipped; keys are not decoded); baseUrl becomes
    // url without its query. Nothing, and nothing changed, without a query.
    // *valid (when given) is cleared by a bad escape or a value that is not UTF-8.
    static Parameters ParseQuery(const Helpers::UriParts& uri, std::wstring& url, std::wstring& baseUrl,
                                 bool* valid = nullptr);
    static Parameters ParseUrl(const std::wstring& url);
    // Who asked for an address. Only the user's own open (an argument, a
    // file manager's "Open with", a request another start handed over) may
    // name a package file of this machine; pages, links and the scene never.
    enum class Origin { Outside, User };
    // Dispatches one address: a "sns://" link to its group and command, or by
    // extension (an Echoverse "sns" to "ev", an add-on "sna" to "qm", else
    // plays it). *schemeFlag (when given) is 1 for a "sns://" text. Answers
    // the group's "returnValue". A package file the user opened is loaded
    // (an Echoverse from its copy in the skins folder, whose path is the
    // answer) or installed, and what fails is told.
    std::wstring ExecuteUrl(const std::wstring& url, int* schemeFlag, Origin origin = Origin::Outside);

    // What the commands reach of playback and packages; by default the core's
    // service catalog's.
    void SetCommandHost(ICommandHost* host) { mHost = host; }

    SONVIA_RESERVED_SLOTS

private:
    ICommandHost* Host();
    bool Running();
    bool Execute(const std::wstring& command, const std::wstring& argumentText);
    std::wstring DispatchUrl(const std::wstring& url, int* schemeFlag, Origin origin);
    std::wstring OpenPackageFile(const std::wstring& path, bool echoverse, ICommandHost& host);
    ICommandGroup* Group(const std::wstring& prefix);

    std::mutex mLock;
    std::map<std::wstring, ICommandGroup*> mGroups;
    std::map<std::wstring, std::wstring> mPending;
    bool mClosed = false;
    ICommandHost* mHost = nullptr;
};

}  // namespace Sonvia::Services
