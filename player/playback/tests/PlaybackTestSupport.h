#pragma once

#include "CppSQLite3DB.h"
#include "errors/Exception.h"
#include "Library.h"
#include "LibrarySession.h"
#include "helpers/CoreLog.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "metadata/MetaMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlaybackTest {

// A private folder, removed with all it holds.
class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/sonvia-playback-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mPath = buffer.data();
    }
    ~TempFolder()
    {
        nftw(mPath.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }
    std::wstring WideFile(const std::string& name) const { return Sonvia::Helpers::FromUtf8(File(name)); }

private:
    std::string mPath;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::wstring W(const std::string& utf8)
{
    return Sonvia::Helpers::FromUtf8(utf8);
}

// Text as UTF-16 of either byte order after its byte-order mark. Values
// 0xD800 to 0xDFFF in `text` are written as they are, as lone surrogates.
inline std::string Utf16(const std::wstring& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto put = [&](unsigned unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    for (const wchar_t c : text) {
        const auto value = static_cast<unsigned>(c);
        if (value >= 0x10000) {
            put(0xD800 + ((value - 0x10000) >> 10));
            put(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            put(value);
        }
    }
    return bytes;
}

// The value under key, or "(absent)".
inline std::wstring ValueOf(const Sonvia::API::MetaMap& entry, Sonvia::API::Metadata_Type key)
{
    const auto found = entry.find(key);
    return found == entry.end() ? std::wstring(L"(absent)") : found->second;
}

// Collects what the core logs as errors while a test runs, and apart from
// them its warnings.
class LoggedErrors {
public:
    LoggedErrors()
    {
        Lines().clear();
        Warnings().clear();
        Sonvia::Helpers::CoreLog::SetSink([](int level, const std::wstring& text) {
            if (level == Sonvia::Helpers::CoreLog::Error)
                Lines().push_back(text);
            else if (level == Sonvia::Helpers::CoreLog::Warning)
                Warnings().push_back(text);
        });
    }
    ~LoggedErrors() { Sonvia::Helpers::CoreLog::SetSink(nullptr); }
    static std::vector<std::wstring>& Lines()
    {
        static std::vector<std::wstring> lines;
        return lines;
    }
    static std::vector<std::wstring>& Warnings()
    {
        static std::vector<std::wstring> lines;
        return lines;
    }
};

// A library on a real "SONVIA.db" in a private XDG data folder. Echoverse
// packages are described by the test in `packages` instead of being read.
class LibraryFixture : public ::testing::Test {
protected:
    LibraryFixture()
    {
        Sonvia::API::MetaMap::InitTables();
        setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
        const std::string dataFolder = folder.File("SONVIA");
        mkdir(dataFolder.c_str(), 0755);
        databasePath = dataFolder + "/SONVIA.db";

        Sonvia::Services::LibraryServices services;
        services.readPackage = [this](const std::wstring& location) {
            const auto found = packages.find(location);
            if (found == packages.end())
                throw Sonvia::Exception(L"no such package");
            return found->second;
        };
        services.busyTimeoutMs = 5000;
        library = std::make_unique<Sonvia::Services::Library>(W(databasePath), services);
        library->Initialize();
    }
    ~LibraryFixture() override
    {
        if (library)
            library->Close();
    }

    // A song in the library (and in -2); its id.
    int AddSong(const std::wstring& location, std::map<Sonvia::API::Metadata_Type, std::wstring> values = {})
    {
        Sonvia::Services::LibrarySession session(*library);
        Sonvia::API::MetaMap record;
        record[Sonvia::API::LOCATION] = location;
        record[Sonvia::API::NAME] = location.substr(location.rfind(L'/') + 1);
        for (const auto& value : values)
            record[value.first] = value.second;
        return library->AddSong(location, record, true);
    }

    // An Echoverse package known to the library; its id.
    int AddSkin(const std::wstring& location, const std::wstring& name, const std::wstring& uuid,
                const std::wstring& author)
    {
        // A web Echoverse is known by its address until it is downloaded: no package is read for it.
        if (Sonvia::Services::IsWebLocation(location)) {
            Exec("INSERT INTO SKIN (LOCATION, NAME, UUID, AUTHOR) VALUES ('" + Sonvia::Helpers::ToUtf8(location) +
                 "', '" + Sonvia::Helpers::ToUtf8(name) + "', '" + Sonvia::Helpers::ToUtf8(uuid) + "', '" +
                 Sonvia::Helpers::ToUtf8(author) + "');");
            Sonvia::Services::LibrarySession session(*library);
            return library->FindSkinId(location);
        }
        Sonvia::Services::SkinPackageInfo package;
        package.hasManifest = true;
        package.properties["name"] = name;
        package.properties["uuid"] = uuid;
        package.properties["author"] = author;
        packages[location] = package;
        Sonvia::Services::LibrarySession session(*library);
        return library->AddSkin(location, L"");
    }

    int AppendEntry(int playlistId, int songId, int skinId = 0)
    {
        Sonvia::Services::LibrarySession session(*library);
        return library->AppendPlaylistEntry(playlistId, songId, skinId);
    }

    // A second plain connection, for changing what a test needs beyond the library's operations.
    void Exec(const std::string& sql)
    {
        CppSQLite3DB raw;
        raw.setBusyTimeout(5000);
        raw.open(databasePath.c_str());
        raw.execDML(sql.c_str());
        raw.close();
    }

    TempFolder folder;
    std::string databasePath;
    std::map<std::wstring, Sonvia::Services::SkinPackageInfo> packages;
    std::unique_ptr<Sonvia::Services::Library> library;
};

}  // namespace PlaybackTest
