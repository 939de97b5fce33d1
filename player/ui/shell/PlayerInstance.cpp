#include "PlayerInstance.h"

#include <wx/defs.h>
#include <wx/snglinst.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace Sonvia::UI {
namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A folder only this user can enter: made when missing, its mode put right
// when it is ours; refused when it is a link or someone else's.
bool OwnPrivateFolder(const std::string& path, std::string& error)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        error = path + " is not a folder of this user";
        return false;
    }
    if ((info.st_mode & 07777) != 0700 && chmod(path.c_str(), 0700) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string socket = path + "/" + PlayerInstance::SocketName;
    if (socket.size() >= sizeof(sockaddr_un{}.sun_path)) {
        error = path + " is too long a path for a socket";
        return false;
    }
    return true;
}

bool IsUsersFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid();
}

}  // namespace

PlayerInstance::PlayerInstance() = default;

PlayerInstance::~PlayerInstance()
{
    Release();
}

std::string PlayerInstance::PrivateFolder(std::string& error)
{
    std::string runtimeError;
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (IsUsersFolder(runtime)) {
        const std::string folder = runtime + "/SONVIA";
        if (OwnPrivateFolder(folder, runtimeError))
            return folder;
    }
    std::string temporary = Environment("TMPDIR");
    if (temporary.empty() || temporary[0] != '/')
        temporary = "/tmp";
    const std::string folder = temporary + "/sonvia-" + std::to_string(geteuid());
    if (OwnPrivateFolder(folder, error))
        return folder;
    if (!runtimeError.empty())
        error = runtimeError + "; " + error;
    return std::string();
}

PlayerInstance::Claim PlayerInstance::Take(const std::vector<std::string>& arguments,
                                           InstanceChannel::Receiver receiver, std::string& note)
{
    Release();
    std::string error;
    mFolder = PrivateFolder(error);
    if (mFolder.empty()) {
        note = "no private runtime folder: " + error;
        return Claim::Alone;
    }
    const std::string lock = mFolder + "/" + LockName;
    const std::string socket = mFolder + "/" + SocketName;
    // A second round only after a lock that nobody serves was removed.
    for (int round = 0; round < 2; ++round) {
        auto checker = std::make_unique<wxSingleInstanceChecker>();
        if (!checker->Create(LockName, mFolder)) {
            note = "the instance lock " + lock + " cannot be taken";
            return Claim::Alone;
        }
        if (!checker->IsAnotherRunning()) {
            if (!mChannel.Serve(socket, std::move(receiver), error)) {
                // Unreachable, this player does not keep later starts waiting for it.
                note = "later starts cannot reach this player: " + error;
                return Claim::Alone;
            }
            mChecker = std::move(checker);
            return Claim::First;
        }
        checker.reset();

        // Its holder may have taken the lock a moment ago and not serve yet.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ServeWaitMilliseconds);
        for (;;) {
            switch (InstanceChannel::Send(socket, arguments, error)) {
            case InstanceChannel::Sent::Delivered:
                return Claim::HandedOver;
            case InstanceChannel::Sent::Failed:
                note = error;
                return Claim::Failed;
            case InstanceChannel::Sent::NobodyListens:
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The process the lock names is not a player: its number was reused.
        unlink(lock.c_str());
    }
    note = "the instance lock " + lock + " is held and nobody serves " + socket;
    return Claim::Alone;
}

void PlayerInstance::Release()
{
    // The socket goes before the lock, so it is never a later player's that goes.
    mChannel.Stop();
    mChecker.reset();
}

}  // namespace Sonvia::UI
