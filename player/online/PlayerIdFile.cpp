#include "PlayerIdFile.h"

#include "PackageKeys.h"
#include "ZipContainer.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/Guid.h"
#include "helpers/Utf8Text.h"

#include <wx/stream.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

namespace Sonvia::Services {
namespace {

namespace fs = std::filesystem;

// More than any id; a longer entry is not one.
constexpr size_t kLongestIdEntry = 256;

// The id of the file, "" when it holds none.
std::wstring ReadId(const std::wstring& path)
{
    IO::ZipContainer container;
    container.Open(path);
    if (container.GetNextEntry() != L"id")
        return std::wstring();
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
    if (bytes.size() > kLongestIdEntry || !Helpers::TryFromUtf8(bytes, id) || !guid.Parse(id.c_str()))
        return std::wstring();
    return guid.GetText();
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

void SetAside(const std::wstring& path)
{
    const fs::path file(Helpers::ToUtf8(path));
    const fs::path aside(Helpers::ToUtf8(path + L".save"));
    std::error_code error;
    fs::remove(aside, error);
    fs::rename(file, aside, error);
    if (error)
        Helpers::CoreLog::LogError(L"Event Manager: could not set " + path + L" aside: " +
                                   Helpers::FromUtf8(error.message()));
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
    if (fs::exists(fs::path(Helpers::ToUtf8(path)), error)) {
        // The container throws the program's Exception or, for cipher text
        // that is not whole blocks, the cipher's.
        try {
            result.id = ReadId(path);
        } catch (const Exception& failure) {
            Helpers::CoreLog::LogError(L"Event Manager: the player id file cannot be read: " + failure.GetMessage());
        } catch (const std::exception& failure) {
            Helpers::CoreLog::LogError(L"Event Manager: the player id file cannot be read: " +
                                       Helpers::FromUtf8(failure.what()));
        }
        if (!result.id.empty())
            return result;
        SetAside(path);
    }
    result.id = newId;
    result.created = true;
    try {
        WriteId(path, result.id);
    } catch (const Exception& failure) {
        Helpers::CoreLog::LogError(L"Event Manager: the player id file cannot be written: " + failure.GetMessage());
    } catch (const std::exception& failure) {
        Helpers::CoreLog::LogError(L"Event Manager: the player id file cannot be written: " +
                                   Helpers::FromUtf8(failure.what()));
    }
    return result;
}

}  // namespace Sonvia::Services
