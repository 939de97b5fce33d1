#include "PlayerInstance.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <sys/un.h>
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
                                           InstanceChannel::Receiver receiver, std::string& note,
                                           const InstanceChannel::SendOptions& sending, InstanceChannel::Note served)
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
    // The attempts to hand over share one deadline, from the first of them
    // or from the first refusal. A player that refuses (a crowd of later
    // starts, or it is closing and gives the lock back) is asked again until
    // then; its place, once given up, is taken.
    InstanceChannel::SendOptions attempt = sending;
    bool toldWaiting = false;
    const auto waiting = [&toldWaiting, &sending] {
        if (!toldWaiting && sending.onWaiting)
            sending.onWaiting();
        toldWaiting = true;
    };
    if (sending.onWaiting)
        attempt.onWaiting = waiting;
    std::string refused;
    // When the holder of the lock was first found not serving yet.
    std::chrono::steady_clock::time_point unserved;
    for (;;) {
        switch (mLock.Take(lock, error)) {
        case InstanceLock::Taken::Yes:
            if (!mChannel.Serve(socket, std::move(receiver), error, std::move(served))) {
                mLock.Release();
                // Unreachable, this player does not keep later starts waiting for it.
                note = "later starts cannot reach this player: " + error;
                return Claim::Alone;
            }
            return Claim::First;
        case InstanceLock::Taken::Failed:
            note = "the instance lock cannot be taken: " + error;
            return Claim::Alone;
        case InstanceLock::Taken::Held:
            break;
        }

        const auto now = std::chrono::steady_clock::now();
        if (!refused.empty() && now >= attempt.begun + sending.timeout) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sending.timeout).count();
            note = refused + "; asked again for " + std::to_string(seconds) + " seconds";
            return Claim::Failed;
        }
        if (attempt.begun == std::chrono::steady_clock::time_point())
            attempt.begun = sending.begun == std::chrono::steady_clock::time_point() ? now : sending.begun;
        const InstanceChannel::Sent sent = InstanceChannel::Send(socket, arguments, attempt, error);
        const bool refusedBefore = !refused.empty();
        refused.clear();
        switch (sent) {
        case InstanceChannel::Sent::Delivered:
            return Claim::HandedOver;
        case InstanceChannel::Sent::Failed:
            note = error;
            return Claim::Failed;
        case InstanceChannel::Sent::Stopped:
            note = error;
            return Claim::Stopped;
        case InstanceChannel::Sent::Refused:
            // The first refusal after the player kept this start waiting
            // (still starting, then it gave up or closes): the asking again
            // has a deadline of its own, or a long wait would leave none, and
            // a lock the player had not yet given back would fail this start.
            if (!refusedBefore)
                attempt.begun = std::chrono::steady_clock::now();
            refused = error;
            unserved = {};
            break;
        case InstanceChannel::Sent::NobodyListens: {
            // The holder lives (the kernel lets a dead one's lock go) and is
            // still starting, or closing and about to give the lock back.
            const auto at = std::chrono::steady_clock::now();
            if (unserved == std::chrono::steady_clock::time_point())
                unserved = at;
            if (at >= unserved + std::chrono::seconds(1))
                waiting();
            if (at >= unserved + sending.startUpTimeout) {
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sending.startUpTimeout).count();
                note = "the running player holds the instance lock and did not serve " + socket + " within " +
                       std::to_string(seconds) + " seconds";
                return Claim::Failed;
            }
            break;
        }
        }
        pollfd stop = {sending.stop, POLLIN, 0};
        if (poll(&stop, 1, RetryMilliseconds) > 0) {
            note = "stopped before the running player took the request";
            return Claim::Stopped;
        }
    }
}

void PlayerInstance::Open(InstanceChannel::Taking taking)
{
    mChannel.Open(std::move(taking));
}

void PlayerInstance::Release()
{
    // The socket goes before the lock, so it is never a later player's that goes.
    mChannel.Stop();
    mLock.Release();
}

}  // namespace Sonvia::UI
