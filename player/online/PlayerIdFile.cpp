#include "PlayerIdFile.h"

#include "FileSystemPath.h"
#include "PackageKeys.h"
#include "ZipContainer.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/Guid.h"
#include "helpers/Utf8Text.h"

#include <wx/stream.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Sonvia::Services {
namespace {

namespace fs = std::filesystem;

// More than any id; a longer entry is not one.
constexpr size_t kLongestIdEntry = 256;

// Why the file cannot be a container at all, "" when it might be one.
std::wstring Unreadable(const std::wstring& path)
{
    const std::string bytes = sonvia::PathBytes(path);
    const int file = ::open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return Helpers::FromUtf8(std::strerror(errno));
    struct stat info;
    std::wstring fault;
    if (::fstat(file, &info) != 0)
        fault = Helpers::FromUtf8(std::strerror(errno));
    else if (!S_ISREG(info.st_mode))
        fault = L"it is not a file";
    else if (info.st_size == 0)
        fault = L"it is empty";
    ::close(file);
    return fault;
}

// The id of the file; "" with the reason in `fault` when it holds none.
std::wstring ReadId(const std::wstring& path, std::wstring& fault)
{
    fault = Unreadable(path);
    if (!fault.empty())
        return std::wstring();
    IO::ZipContainer container;
    container.Open(path);
    const std::wstring first = container.GetNextEntry();
    if (first.empty()) {
        // Also what a wrong key or damaged cipher text reads as.
        fault = L"it holds no entry";
        return std::wstring();
    }
    if (first != L"id") {
        fault = L"its first entry is not the id";
        return std::wstring();
    }
    wxInputStream* in = container.GetInputStream();
    std::string bytes;
    char buffer[64];
    while (in != nullptr && bytes.size() <= kLongestIdEntry) {
        in->Read(buffer, sizeof buffer);
        const size_t got = in->LastRead();
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    std::wstring id;
    Guid guid;
    if (in == nullptr || in->GetLastError() == wxSTREAM_READ_ERROR)
        fault = L"its id entry cannot be read";
    else if (bytes.size() > kLongestIdEntry)
        fault = L"its id entry is longer than an id";
    else if (!Helpers::TryFromUtf8(bytes, id))
        fault = L"its id is not UTF-8 text";
    else if (!guid.Parse(id.c_str()))
        fault = L"its id is not a GUID";
    else
        return guid.GetText();
    return std::wstring();
}

void WriteId(const std::wstring& path, const std::wstring& id)
{
    IO::ZipContainer container;
    container.Create(path);
    const std::string bytes = Helpers::ToUtf8(id);
    wxOutputStream* out = container.PutNextEntry(L"id");
    out->Write(bytes.data(), bytes.size());
    container.Save();
}

// Keeps the damaged file as "<path>.save" (the newest only) and says where;
// false, with the file left as it is, when it cannot be moved.
bool SetAside(const std::wstring& path, const std::wstring& fault)
{
    const std::wstring aside = path + L".save";
    const fs::path from = sonvia::ToPath(path);
    const fs::path to = sonvia::ToPath(aside);
    std::error_code error;
    fs::remove(to, error);
    if (!error)
        fs::rename(from, to, error);
    if (error) {
        Helpers::CoreLog::LogError(L"Event Manager: the player id file " + path + L" cannot be read (" + fault +
                                   L") and could not be kept as " + aside + L": " +
                                   Helpers::FromUtf8(error.message()) +
                                   L". It was left as it is; a new player id serves this run.");
        return false;
    }
    Helpers::CoreLog::LogError(L"Event Manager: the player id file " + path + L" cannot be read (" + fault +
                               L"). It was kept as " + aside + L" and a new player id was made.");
    return true;
}

}  // namespace

PlayerIdFile::Result PlayerIdFile::Load(const std::wstring& path)
{
    Result result;
    Guid guid;
    guid.Generate();
    const std::wstring newId = guid.GetText();

    // Without usable package keys no container can be read or written: the
    // file is not to blame, so it stays as it is and this run has an id of its own.
    try {
        IO::PackageKeys::Current();
    } catch (const Exception& failure) {
        Helpers::CoreLog::LogError(L"Event Manager: the player id file cannot be used: " + failure.GetMessage());
        result.id = newId;
        result.created = true;
        return result;
    }

    std::error_code error;
    if (fs::exists(sonvia::ToPath(path), error)) {
        // The container throws the program's Exception or, for cipher text
        // that is not whole blocks, the cipher's.
        std::wstring fault;
        try {
            result.id = ReadId(path, fault);
        } catch (const Exception& failure) {
            fault = failure.GetMessage();
        } catch (const std::exception& failure) {
            fault = Helpers::FromUtf8(failure.what());
        }
        if (!result.id.empty())
            return result;
        if (!SetAside(path, fault.empty() ? std::wstring(L"reading it failed") : fault)) {
            result.id = newId;
            result.created = true;
            return result;
        }
    }
    result.id = newId;
    result.created = true;
    try {
        WriteId(path, result.id);
    } catch (const Exception& failure) {
        Helpers::CoreLog::LogError(L"Event Manager: the player id file " + path +
                                   L" cannot be written: " + failure.GetMessage());
    } catch (const std::exception& failure) {
        Helpers::CoreLog::LogError(L"Event Manager: the player id file " + path + L" cannot be written: " +
                                   Helpers::FromUtf8(failure.what()));
    }
    return result;
}

}  // namespace Sonvia::Services
