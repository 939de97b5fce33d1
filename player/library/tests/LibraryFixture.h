#pragma once

#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"
#include "Library.h"
#include "LibrarySession.h"
#include "metadata/MetaMap.h"
#include "LibraryText.h"
#include "TempFolder.h"
#include "helpers/CoreLog.h"

#include <cstdarg>
#include <cwchar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>

inline std::wstring Printf(const wchar_t* format, ...)
{
    wchar_t buffer[256];
    va_list arguments;
    va_start(arguments, format);
    std::vswprintf(buffer, 256, format, arguments);
    va_end(arguments);
    return buffer;
}

// A library on a real "SONVIA.db" in a private XDG data folder, with stand-ins
// for the package reader and the settings it asks for.
class LibraryFixture : public ::testing::Test
{
protected:
    LibraryFixture()
    {
        Sonvia::API::MetaMap::InitTables();
        Logged().clear();
        Sonvia::Helpers::CoreLog::SetSink([](int level, const std::wstring& text) {
            if (level == Sonvia::Helpers::CoreLog::Error)
                Logged().push_back(text);
        });
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        dataFolder = folder.path() + "/SONVIA";
        mkdir(dataFolder.c_str(), 0755);
        databasePath = dataFolder + "/SONVIA.db";
    }

    ~LibraryFixture() override { Sonvia::Helpers::CoreLog::SetSink(nullptr); }

    Sonvia::Services::LibraryServices Services()
    {
        Sonvia::Services::LibraryServices services;
        services.readPackage = [this](const std::wstring& location) {
            ++packageReads;
            auto found = packages.find(location);
            if (found == packages.end())
                throw Sonvia::Exception(L"The package " + location + L" cannot be read.");
            return found->second;
        };
        services.skinDownloadUrl = [] { return std::wstring(L"http://127.0.0.1/skins/"); };
        services.unescapeLocation = [](const std::wstring& text) {
            std::wstring result = text;
            for (size_t at = result.find(L"%20"); at != std::wstring::npos; at = result.find(L"%20"))
                result.replace(at, 3, L" ");
            return result;
        };
        // A test that leaves a lock behind fails in seconds, not a minute.
        services.busyTimeoutMs = 5000;
        services.tellUser = [this](const std::wstring& text) { told.push_back(text); };
        return services;
    }

    std::unique_ptr<Sonvia::Services::Library> Open()
    {
        auto library = std::make_unique<Sonvia::Services::Library>(Sonvia::Services::LibraryText::FromUtf8(databasePath), Services());
        library->Initialize();
        return library;
    }

    // A second plain connection to the same file, for looking at what was stored.
    CppSQLite3DB& Raw()
    {
        if (!raw.isOpen())
            raw.open(databasePath.c_str());
        return raw;
    }

    std::string Text(const std::string& sql)
    {
        CppSQLite3Query query = Raw().execQuery(sql.c_str());
        if (query.eof())
            return "(no row)";
        return query.getStringField(0, "(null)");
    }

    int Int(const std::string& sql) { return std::atoi(Text(sql).c_str()); }

    TempFolder folder;
    std::string dataFolder;
    std::string databasePath;
    std::map<std::wstring, Sonvia::Services::SkinPackageInfo> packages;
    int packageReads = 0;
    // What the library logged as errors while the test ran.
    static std::vector<std::wstring>& Logged()
    {
        static std::vector<std::wstring> lines;
        return lines;
    }
    std::vector<std::wstring>& logged = Logged();
    // What the library had the user told.
    std::vector<std::wstring> told;
    CppSQLite3DB raw;
};
