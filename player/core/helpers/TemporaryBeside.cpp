#include "helpers/TemporaryBeside.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace Sonvia::Helpers::TemporaryBeside {
namespace {

const std::string Mark = ".sonvia-";
constexpr std::size_t RandomLength = 6;
// The letters and digits the random part is drawn from.
const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned LetterCount = sizeof Letters - 1;
// Names taken before giving up: with 62^6 names, only a folder filled on purpose.
constexpr int MaxAttempts = 100;

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The file's own name as the temporary name carries it: cut (never inside
// a UTF-8 character) where the whole would be longer than a file name may be.
std::string Carried(const std::string& name)
{
    const std::size_t room = NAME_MAX - 1 - Mark.size() - RandomLength;
    if (name.size() <= room)
        return name;
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

std::string RandomPart()
{
    std::string part;
    while (part.size() < RandomLength) {
        unsigned char bytes[16];
        const ssize_t got = getrandom(bytes, sizeof bytes, 0);
        for (ssize_t at = 0; at < got && part.size() < RandomLength; ++at) {
            // Only the bytes below a whole number of rounds: every letter as likely.
            if (bytes[at] < 256 / LetterCount * LetterCount)
                part += Letters[bytes[at] % LetterCount];
        }
    }
    return part;
}

}  // namespace

int Make(const std::string& target, unsigned int mode, std::string& path)
{
    path.clear();
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = Carried(slash == std::string::npos ? target : target.substr(slash + 1));
    if (name.empty()) {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const std::string candidate = folder + "." + name + Mark + RandomPart();
        const int descriptor =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
        if (descriptor >= 0) {
            path = candidate;
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool IsOne(const std::string& name, const std::string& of)
{
    const std::size_t fixed = 1 + Mark.size() + RandomLength;
    if (name.size() <= fixed || name[0] != '.')
        return false;
    const std::size_t mark = name.size() - RandomLength - Mark.size();
    if (name.compare(mark, Mark.size(), Mark) != 0)
        return false;
    for (std::size_t at = mark + Mark.size(); at < name.size(); ++at) {
        if (!IsLetterOrDigit(name[at]))
            return false;
    }
    return of.empty() || name.compare(1, mark - 1, Carried(of)) == 0;
}

}  // namespace Sonvia::Helpers::TemporaryBeside
