#include "helpers/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace Sonvia::Helpers::TemporaryFiles {
namespace {

struct Noted {
    std::mutex lock;
    // In the order they were made.
    std::vector<std::string> paths;
    bool closed = false;
};

Noted& TheNoted()
{
    static Noted noted;
    return noted;
}

}  // namespace

std::string Make(const std::function<std::string()>& make)
{
    Noted& noted = TheNoted();
    // Held while the file is made: the close never falls between its making
    // and its note.
    std::lock_guard<std::mutex> guard(noted.lock);
    if (noted.closed) {
        errno = ECANCELED;
        return std::string();
    }
    std::string path = make();
    if (!path.empty())
        noted.paths.push_back(path);
    return path;
}

void Forget(const std::string& path)
{
    Noted& noted = TheNoted();
    std::lock_guard<std::mutex> guard(noted.lock);
    const auto found = std::find(noted.paths.rbegin(), noted.paths.rend(), path);
    if (found != noted.paths.rend())
        noted.paths.erase(std::next(found).base());
}

void Remove(const std::string& path)
{
    if (path.empty())
        return;
    ::unlink(path.c_str());
    Forget(path);
}

std::size_t RemoveAll()
{
    Noted& noted = TheNoted();
    std::lock_guard<std::mutex> guard(noted.lock);
    noted.closed = true;
    std::size_t removed = 0;
    for (auto path = noted.paths.rbegin(); path != noted.paths.rend(); ++path)
        removed += ::unlink(path->c_str()) == 0 ? 1 : 0;
    noted.paths.clear();
    return removed;
}

bool IsClosed()
{
    Noted& noted = TheNoted();
    std::lock_guard<std::mutex> guard(noted.lock);
    return noted.closed;
}

void Reopen()
{
    Noted& noted = TheNoted();
    std::lock_guard<std::mutex> guard(noted.lock);
    noted.closed = false;
}

}  // namespace Sonvia::Helpers::TemporaryFiles
