/*
 * Keeps an append-only text list of what an add-on install makes, and reads such a list back.
 * Records go through Line, which escapes the fields and puts a checksum before them; Append
 * gathers lines in mPending, Write hands them to the file, and Flush also waits for the disk. The
 * constructor creates, locks and heads the file, and Remove unlinks it while the lock is still
 * held. Read goes the other way and checks each line against the ones before it, so order counts:
 * the heading first, a file before its identity, its identity before its placing, and the playlist
 * and marks before the rows they vouch for.
 */
#include "manager/InstallList.h"

#include "FileSystemPath.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "manager/PackageNames.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Services {
namespace {

// Read refuses a list headed with another value, so a change in the form or meaning of the lines
// needs a new value here.
constexpr const char* Version = "2";
constexpr const char* UnknownBoot = "-";
// Both the constructor and Read build temporary names from this; Read refuses a file line whose
// temporary name starts otherwise.
constexpr const char* TemporaryPrefix = ".unpacking-";
// A 64-bit sum takes 16 digits of 4 bits each.
constexpr std::size_t SumDigits = 16;
constexpr std::size_t PendingBytes = 64u << 10;

// The error is passed as a value, taken from errno at the call, because the conversions done here
// could change errno before the text is made.
[[noreturn]] void Fail(const std::string& path, int error)
{
    throw Exception(L"The list of what the install makes could not be written: " + sonvia::PathText(path) + L": " +
                    Helpers::FromUtf8(std::strerror(error)));
}

// FNV-1a over the line's fields: a damaged or mixed-up line does not pass.
std::uint64_t Sum(const std::string& text)
{
    // The product wraps modulo 2^64, which unsigned arithmetic defines and the hash relies on.
    std::uint64_t sum = 14695981039346656037ull;
    for (const unsigned char c : text) {
        sum ^= c;
        sum *= 1099511628211ull;
    }
    return sum;
}

// Fixed width, filled from the last digit backwards, so leading zeros stay: Hex(0x2f, 4) gives
// "002f". Bits above the given number of digits are dropped.
std::string Hex(std::uint64_t value, std::size_t digits)
{
    static const char digitText[] = "0123456789abcdef";
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4)
        text[i] = digitText[value & 15];
    return text;
}

// Blanks, controls and '%' as "%XX"; the empty field as "%".
std::string Escaped(const std::string& field)
{
    // Fields are split at blanks, so an empty one would leave no trace. A lone "%" cannot be
    // mistaken for data, since a real '%' is written as "%25".
    if (field.empty())
        return "%";
    static const char digitText[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char c : field) {
        // Blanks and line ends must not appear raw, as they separate fields and lines: "a b"
        // becomes "a%20b". Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
        if (c <= 0x20 || c == 0x7f || c == '%') {
            text += '%';
            text += digitText[c >> 4];
            text += digitText[c & 15];
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// Takes just the capital letters Escaped writes; a lower-case digit gives -1 and so makes the
// field unreadable.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The reverse of Escaped. A raw blank or control is refused, since Escaped would not have left
// one; after false the field may hold part of the text.
bool Unescaped(const std::string& text, std::string& field)
{
    field.clear();
    if (text == "%")
        return true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7f)
            return false;
        if (c != '%') {
            field += static_cast<char>(c);
            continue;
        }
        // Both digits must be there: "%20" has size 3 and passes with i at 0, while "%2" has size
        // 2 and is refused.
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        // For "%2F" this is 2 * 16 + 15 = 47, the byte '/'.
        field += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Digits alone, with no sign or blank. Nineteen digits reach at most 9999999999999999999, which is
// below 2^64, so the sum below cannot overflow.
bool Number(const std::string& text, unsigned long long& value)
{
    if (text.empty() || text.size() > 19)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return true;
}

// Special playlists have ids below zero.
bool SignedNumber(const std::string& text, long long& value)
{
    // The sign is taken off first and Number reads the rest; a lone "-" leaves an empty text,
    // which Number refuses. The bound of eighteen nines fits a long long with either sign.
    const bool negative = !text.empty() && text[0] == '-';
    unsigned long long magnitude = 0;
    if (!Number(negative ? text.substr(1) : text, magnitude) || magnitude > 999999999999999999ull)
        return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

// An absolute path with no empty, "." or ".." part and no '/' at its end.
bool IsPlainAbsolute(const std::string& path)
{
    // The size test refuses "/" itself, so the root can never pass as one of the install's
    // folders.
    if (path.size() < 2 || path[0] != '/' || path.back() == '/')
        return false;
    // For "/a/b" the parts are "a" (start 1, end 2) and "b" (start 3, end 4), and start 5 ends the
    // loop. Two slashes in a row give an empty part and are refused.
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    // An escaped field can carry a zero byte as "%00"; a system call would end the path there and
    // act on another file than the one checked.
    return path.find('\0') == std::string::npos;
}

// "/a/b" gives "/a"; "/a" and a path without a slash give "/".
std::string FolderOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size is compared first, as the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file's new or removed name belongs to its folder's data, so syncing the file alone does not
// put the name on the disk; the folder is synced for that.
void SyncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        Fail(folder, errno);
    const int result = ::fsync(descriptor);
    // Saved before close, which may set errno itself.
    const int error = errno;
    ::close(descriptor);
    if (result != 0)
        Fail(folder, error);
}

// Two 32-bit draws fill the 64 bits, written as the 16 lower-case digits Read demands of a token.
// The token names the list file and marks the install's temporary files.
std::string NewToken()
{
    std::random_device random;
    const std::uint64_t value = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    return Hex(value, 16);
}

}  // namespace

// A library at "/data/my.db" keeps its lists in "/data/installs"; a path without a folder gives
// "./installs".
std::wstring InstallList::FolderOf(const Library& library)
{
    const std::wstring& file = library.GetDatabasePath();
    const std::size_t slash = file.rfind(L'/');
    return (slash == std::wstring::npos ? std::wstring(L".") : file.substr(0, slash)) + L"/installs";
}

std::string InstallList::Line(const std::vector<std::string>& fields)
{
    std::string body;
    for (const std::string& field : fields) {
        // Escaped never returns an empty text, so an empty body can only mean the first field,
        // even when that field was empty.
        if (!body.empty())
            body += ' ';
        body += Escaped(field);
    }
    // The checksum covers the escaped body without the blank before it or the line end after it;
    // Read computes it over the same bytes.
    return Hex(Sum(body), SumDigits) + " " + body + "\n";
}

InstallList::InstallList(const std::wstring& folder, const std::wstring& songFolder, const std::wstring& skinsFolder,
                         const std::wstring& shown)
    : mFolder(sonvia::PathBytes(folder)),
      mToken(NewToken()),
      mTemporaryStart(L"/" + Helpers::FromUtf8(TemporaryPrefix + mToken + "-"))
{
    mPath = mFolder + "/" + mToken + ".list";
    // The folder goes with its last list: another install may take it away
    // between the two calls. An undo (a start's, or another install's) that
    // finds the list still empty and unlocked removes it: it is made again then.
    for (int attempt = 0; mDescriptor < 0; ++attempt) {
        // A folder made here is synced into its parent, or a power cut could take the folder and
        // the list in it. One that already exists is fine.
        if (::mkdir(mFolder.c_str(), 0700) == 0)
            SyncFolder(FolderOfPath(mFolder));
        else if (errno != EEXIST)
            Fail(mFolder, errno);
        // O_EXCL makes sure that this install starts a list of its own and never adds to one that
        // is there.
        mDescriptor = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        // ENOENT means that the folder went away after mkdir, so it is made again. Attempts count
        // from 0, so the fourth failure is the last.
        if (mDescriptor < 0 && (errno != ENOENT || attempt == 3))
            Fail(mPath, errno);
        if (mDescriptor < 0)
            continue;
        // An undo takes up only lists no install holds.
        if (::flock(mDescriptor, LOCK_EX) != 0)
            Fail(mPath, errno);
        // The lock may have been waited for while an undo unlinked the file. Device and inode of
        // the open file are compared with those now under the name: if they differ, later lines
        // would go into a file no start can find.
        struct stat held;
        struct stat named;
        if (::fstat(mDescriptor, &held) != 0)
            Fail(mPath, errno);
        if (::stat(mPath.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
            ::close(mDescriptor);
            // Back to -1 so that the loop goes round again with a new file.
            mDescriptor = -1;
            if (attempt == 3)
                Fail(mPath, ENOENT);
        }
    }
    const std::string boot = CurrentBoot();
    // Seven fields in the order Read takes them by position; a boot that cannot be told is written
    // as "-" and read back as empty.
    Append({"install", Version, mToken, sonvia::PathBytes(songFolder), sonvia::PathBytes(skinsFolder),
            Helpers::ToUtf8(shown), boot.empty() ? std::string(UnknownBoot) : boot});
    // The contents go to the disk first, then the file's name in its folder. Both must be there
    // before the install makes anything, or a power cut could leave made files without a list.
    Flush();
    SyncFolder(mFolder);
}

// Closing also gives up the lock, after which an undo can take up the list. Lines still in
// mPending are dropped here, not written.
InstallList::~InstallList()
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

void InstallList::Append(const std::vector<std::string>& fields)
{
    mPending += Line(fields);
    // Many lines are written together, but not all of a large package's at once.
    if (mPending.size() >= PendingBytes)
        Write();
}

void InstallList::Write()
{
    std::size_t done = 0;
    // A write may take just part of the bytes, so it goes on from where it stopped. EINTR is tried
    // again, and a write of 0 bytes is told as a full disk so that the loop cannot spin.
    while (done < mPending.size()) {
        const ssize_t written = ::write(mDescriptor, mPending.data() + done, mPending.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail(mPath, written < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(written);
    }
    mPending.clear();
}

// The sync is done even when nothing is pending, because lines an earlier Write handed over may
// not be on the disk yet. fdatasync also covers the file's new length, without which they could
// not be read back.
void InstallList::Flush()
{
    Write();
    if (::fdatasync(mDescriptor) != 0)
        Fail(mPath, errno);
}

void InstallList::NameFolders(const std::vector<std::wstring>& outermostFirst)
{
    for (const std::wstring& folder : outermostFirst)
        Append({"folder", sonvia::PathBytes(folder)});
}

// The temporary name lies in the target's own folder, so a rename stays within one file system.
// The first file, "/songs/A/x.mp3", gets "/songs/A/.unpacking-<token>-1", the next one ends in 2.
// Name a target once only: Read refuses a list that names it again.
void InstallList::NameFile(const std::wstring& target)
{
    const std::wstring temporary =
        target.substr(0, target.rfind(L'/')) + mTemporaryStart + std::to_wstring(mFiles.size() + 1);
    Append({"file", sonvia::PathBytes(target), sonvia::PathBytes(temporary)});
    mFiles[target] = temporary;
}

bool InstallList::Names(const std::wstring& target) const
{
    return mFiles.count(target) != 0;
}

// Empty for a target that NameFile was not given.
std::wstring InstallList::TemporaryOf(const std::wstring& target) const
{
    const auto found = mFiles.find(target);
    return found == mFiles.end() ? std::wstring() : found->second;
}

// Only appended: call Flush before the file takes its name, or its identity may be missing after a
// crash. A target may be told of again when its temporary file is made anew; Read keeps the last
// identity.
void InstallList::Made(const std::wstring& target, dev_t device, ino_t inode)
{
    Append({"made", sonvia::PathBytes(target), std::to_string(static_cast<unsigned long long>(device)),
            std::to_string(static_cast<unsigned long long>(inode))});
}

void InstallList::Placing(const std::wstring& target, off_t size, const timespec& modified)
{
    Append({"placed", sonvia::PathBytes(target), std::to_string(static_cast<long long>(size)),
            std::to_string(static_cast<long long>(modified.tv_sec)), std::to_string(modified.tv_nsec)});
    // Handed to the system but not synced: that outlives the end of the process, though not a stop
    // of the machine, and saves a wait for the disk per file.
    Write();
}

// Read accepts such lines for the Song and Skin tables only, and only for keys inside the
// install's folders.
void InstallList::NameRowKeys(Library::RowTable table, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
        Append({"key", Library::RowTableName(table), key});
}

void InstallList::NamePlaylist(const std::string& key)
{
    Append({"playlist", key});
}

// One number per table, in the order of the tables, as Read takes them back by position.
void InstallList::NameMarks(const Library::RowMarks& marks)
{
    std::vector<std::string> fields = {"marks"};
    for (const long long mark : marks)
        fields.push_back(std::to_string(mark));
    Append(fields);
}

void InstallList::NameRows(const std::vector<Library::MadeRow>& rows)
{
    for (const Library::MadeRow& row : rows)
        Append({"row", Library::RowTableName(row.table), std::to_string(row.id), row.key});
    Write();
}

// The rows left are written again, followed by their count, and Read then keeps just that many
// from the end. With 5 rows listed and 2 left, Read sees 7 rows and "settled 2", and drops the
// first 5. With none left, "settled 0" clears them all.
std::string InstallList::SettledLines(const std::vector<Library::MadeRow>& left)
{
    std::string lines;
    for (const Library::MadeRow& row : left)
        lines += Line({"row", Library::RowTableName(row.table), std::to_string(row.id), row.key});
    return lines + Line({"settled", std::to_string(left.size())});
}

void InstallList::Settle(const std::vector<Library::MadeRow>& left)
{
    // Pending lines go out first, since the next line replaces mPending. If the new lines are cut
    // short before "settled", the list merely names some rows twice, which Read allows.
    Write();
    mPending = SettledLines(left);
    Flush();
}

// The kernel makes a new id at each boot, so equal ids mean that the machine has not stopped since
// the list was begun.
std::string InstallList::CurrentBoot()
{
    const int descriptor = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::string();
    char text[64];
    const ssize_t got = ::read(descriptor, text, sizeof text);
    ::close(descriptor);
    // A failed read gives -1 and is taken as no text, which ends as an unknown boot.
    std::string boot(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!boot.empty() && boot.back() == '\n')
        boot.pop_back();
    if (boot.empty() || boot.find_first_not_of("0123456789abcdef-") != std::string::npos)
        return std::string();
    return boot;
}

void InstallList::Remove()
{
    // A second call does nothing, as the descriptor is closed by then.
    if (mRemoved)
        return;
    // Unlinked while still locked: no start takes it up meanwhile.
    if (::unlink(mPath.c_str()) != 0 && errno != ENOENT)
        Fail(mPath, errno);
    mRemoved = true;
    SyncFolder(mFolder);
    ::close(mDescriptor);
    // Keeps the destructor from closing the number again, which another open file may have by
    // then.
    mDescriptor = -1;
    // Nothing of the lists stays once none is left.
    if (::rmdir(mFolder.c_str()) == 0)
        SyncFolder(FolderOfPath(mFolder));
}

// Goes line by line and fills content as it does. After false content may be partly filled, so use
// it only when the result is true.
bool InstallList::Read(const std::string& bytes, Content& content, std::string& why)
{
    content = Content();
    bool headed = false;
    std::map<std::string, std::size_t> targets;  // target -> its file in content.files
    std::string songs;       // the start of the keys of the install's songs, of its Echoverses
    std::string echoverses;
    std::size_t number = 0;
    const auto fail = [&](const std::string& text) {
        why = text;
        return false;
    };
    for (std::size_t start = 0;;) {
        const std::size_t end = bytes.find('\n', start);
        // What follows the last line end was being written when the install ended.
        if (end == std::string::npos)
            break;
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        const std::string at = "line " + std::to_string(number);
        // At least 18 characters: 16 digits, a blank and one character of body. So the body is
        // never empty and fields[0] exists below.
        if (line.size() < SumDigits + 2 || line[SumDigits] != ' ')
            return fail(at + " is not a line of such a list");
        const std::string body = line.substr(SumDigits + 1);
        if (line.compare(0, SumDigits, Hex(Sum(body), SumDigits)) != 0)
            return fail(at + " is damaged (its checksum does not match)");
        std::vector<std::string> fields;
        // The loop also runs with from at the body's end, so a blank there counts as one more,
        // empty field and is refused: "a " has size 2 and gives from = to = 2.
        for (std::size_t from = 0; from <= body.size();) {
            std::size_t to = body.find(' ', from);
            if (to == std::string::npos)
                to = body.size();
            std::string field;
            if (!Unescaped(body.substr(from, to - from), field) || to == from)
                return fail(at + " holds a field that is not written as the list writes one");
            fields.push_back(std::move(field));
            from = to + 1;
        }
        const std::string& kind = fields[0];
        if (!headed) {
            // Tested before the number of fields, so that a heading of another length is still
            // told as another version's.
            if (kind == "install" && fields.size() >= 2 && fields[1] != Version)
                return fail("it was written by another version of the program");
            if (kind != "install" || fields.size() != 7)
                return fail("it does not begin as such a list");
            content.token = fields[2];
            content.songFolder = fields[3];
            content.skinsFolder = fields[4];
            content.shown = fields[5];
            content.boot = fields[6] == UnknownBoot ? std::string() : fields[6];
            // The token becomes part of the temporary names checked below, and both folders bound
            // what the later lines may name, so they are checked before any other line is read.
            if (content.token.size() != 16 || content.token.find_first_not_of("0123456789abcdef") != std::string::npos ||
                !IsPlainAbsolute(content.songFolder) || !IsPlainAbsolute(content.skinsFolder))
                return fail("its first line names no install's folders");
            // Row lines hold stored keys, so the folders are brought into that form too. The '/'
            // at the end stops "/songs/A" from matching a file in "/songs/AB".
            songs = Library::StoredKey(Library::RowTable::Song, sonvia::PathText(content.songFolder) + L"/");
            echoverses = Library::StoredKey(Library::RowTable::Skin, sonvia::PathText(content.skinsFolder) + L"/");
            headed = true;
            continue;
        }
        // A key of a file right inside the install's song folder or the Echoverses folder.
        const auto inside = [](const std::string& key, const std::string& folder) {
            // The key must go on after the folder and hold no further '/': for "/s/A/" the key
            // "/s/A/x.mp3" passes, "/s/A/" and "/s/A/b/x.mp3" do not.
            return key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0 &&
                   key.find('/', folder.size()) == std::string::npos;
        };
        const auto isSong = [&](const std::string& key) { return inside(key, songs); };
        const auto isEchoverse = [&](const std::string& key) {
            return inside(key, echoverses) && EndsWith(key, ".sns");
        };
        if (kind == "folder" && fields.size() == 2) {
            // Compared with a '/' added, so only whole parts match: "/m" is above "/m/Songs/A",
            // "/m/So" is not.
            const std::string& folder = fields[1];
            // The install's song folder, or a folder above it that it made.
            if (!IsPlainAbsolute(folder) ||
                (folder != content.songFolder && content.songFolder.compare(0, folder.size() + 1, folder + "/") != 0))
                return fail(at + " names a folder outside the install's own");
            content.folders.push_back(folder);
        } else if (kind == "file" && fields.size() == 3) {
            File file;
            file.target = fields[1];
            file.temporary = fields[2];
            const std::string folder = FolderOfPath(file.target);
            const std::string name = NameOfPath(file.target);
            const bool song = folder == content.songFolder;
            const bool echoverse = folder == content.skinsFolder && EndsWith(name, ".sns");
            // The temporary file must lie beside its target and carry this list's token, with
            // nothing but digits after it. The rest is cut off only once the start has matched, so
            // substr stays within the text.
            const std::string temporaryStart = folder + "/" + TemporaryPrefix + content.token + "-";
            unsigned long long index = 0;
            if (!IsPlainAbsolute(file.target) || (!song && !echoverse) || !IsPlainAbsolute(file.temporary) ||
                file.temporary.compare(0, temporaryStart.size(), temporaryStart) != 0 ||
                !Number(file.temporary.substr(temporaryStart.size()), index))
                return fail(at + " names a file outside the install's own folders");
            if (targets.count(file.target) != 0)
                return fail(at + " names a file a line before it names");
            // An index rather than a pointer, since content.files may move as it grows; it is
            // taken before the file is added, so it is the new file's place.
            targets[file.target] = content.files.size();
            content.files.push_back(std::move(file));
        } else if (kind == "made" && fields.size() == 4) {
            const auto target = targets.find(fields[1]);
            unsigned long long device = 0;
            unsigned long long inode = 0;
            if (target == targets.end() || !Number(fields[2], device) || !Number(fields[3], inode))
                return fail(at + " tells of a file the list does not name");
            File& file = content.files[target->second];
            file.made = true;
            file.device = static_cast<dev_t>(device);
            file.inode = static_cast<ino_t>(inode);
            // A temporary file made anew has not taken its name yet, so the size and time of an
            // earlier placing no longer hold.
            file.placed = false;
        } else if (kind == "placed" && fields.size() == 5) {
            // Needs a "made" line before it: without an identity the size and time would belong to
            // no known file.
            const auto target = targets.find(fields[1]);
            unsigned long long size = 0;
            unsigned long long seconds = 0;
            unsigned long long nanoseconds = 0;
            if (target == targets.end() || !content.files[target->second].made || !Number(fields[2], size) ||
                !Number(fields[3], seconds) || !Number(fields[4], nanoseconds) || nanoseconds >= 1000000000ull)
                return fail(at + " tells of a file the list does not name");
            File& file = content.files[target->second];
            file.placed = true;
            file.size = static_cast<off_t>(size);
            file.modified.tv_sec = static_cast<time_t>(seconds);
            file.modified.tv_nsec = static_cast<long>(nanoseconds);
        } else if (kind == "key" && fields.size() == 3) {
            Library::RowTable table = Library::RowTable::Song;
            const std::string& key = fields[2];
            if (!Library::RowTableNamed(fields[1], table) ||
                !((table == Library::RowTable::Song && isSong(key)) ||
                  (table == Library::RowTable::Skin && isEchoverse(key))))
                return fail(at + " names a row that is none of the install's");
            content.keys.emplace_back(table, key);
        } else if (kind == "playlist" && fields.size() == 2) {
            // The package's name, which its song folder is named by.
            if (content.namesPlaylist ||
                PackageNames::FolderName(Helpers::FromUtf8(fields[1])) !=
                    sonvia::PathText(NameOfPath(content.songFolder)))
                return fail(at + " names a playlist that is not the install's");
            content.namesPlaylist = true;
            content.playlistKey = fields[1];
        } else if (kind == "marks" && fields.size() == 1 + Library::RowTableCount) {
            // Field 0 is the kind, so the mark of a table stands at 1 + table.
            for (int table = 0; table < Library::RowTableCount; ++table) {
                if (!SignedNumber(fields[1 + table], content.marks[table]))
                    return fail(at + " holds no marks of rows");
            }
            content.marked = true;
        } else if (kind == "row" && fields.size() == 4) {
            // Number takes no sign and 0 is refused, so only rows with ids from 1 up can be named.
            Library::MadeRow row;
            unsigned long long id = 0;
            if (!Library::RowTableNamed(fields[1], row.table) || !Number(fields[2], id) || id == 0)
                return fail(at + " names no row of the library");
            row.id = static_cast<long long>(id);
            row.key = fields[3];
            // A song of its folder or a web song (that goes only as an entry
            // of its own playlist), an Echoverse of the Echoverses folder, its
            // playlist, or a name made after it began.
            bool its = false;
            switch (row.table) {
            case Library::RowTable::Song:
                its = isSong(row.key) || PackageNames::IsWebAddress(Helpers::FromUtf8(row.key));
                break;
            case Library::RowTable::Skin:
                its = isEchoverse(row.key);
                break;
            case Library::RowTable::Playlist:
                its = content.namesPlaylist && row.key == content.playlistKey;
                break;
            default:
                // With a mark of 40, row 41 was made after the install began and row 40 was there
                // before. Without a marks line earlier in the list no such row is accepted.
                its = content.marked && row.id > content.marks[static_cast<int>(row.table)];
                break;
            }
            if (!its)
                return fail(at + " names a row that is none of the install's");
            content.rows.push_back(std::move(row));
        } else if (kind == "settled" && fields.size() == 2) {
            unsigned long long left = 0;
            if (!Number(fields[1], left) || left > content.rows.size())
                return fail(at + " settles on rows the list does not name");
            // Keeps the last rows, those SettledLines wrote again. The count was checked against
            // the size above, so the end of the range stays inside the vector.
            content.rows.erase(content.rows.begin(), content.rows.end() - static_cast<std::ptrdiff_t>(left));
            content.settled = true;
        } else {
            // A known kind with the wrong number of fields ends here too.
            return fail(at + " is of no kind the list writes");
        }
    }
    // Without its first line whole the install made nothing yet.
    return true;
}

}  // namespace Sonvia::Services
