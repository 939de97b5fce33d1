#pragma once

#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"
#include "Library.h"
#include "LibrarySession.h"
#include "MetaMap.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>

// A library on a real "SONVIA.db" in a private XDG data folder, with stand-ins
// for the package reader and the settings it asks for.
class LibraryFixture : public ::testing::Test
{
protected:
    LibraryFixture()
    {
        Sonvia::API::MetaMap::InitTables();
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        dataFolder = folder.path() + "/SONVIA";
        mkdir(dataFolder.c_str(), 0755);
        databasePath = dataFolder + "/SONVIA.db";
    }

    Sonvia::Services::LibraryServices Services()
    {
        Sonvia::Services::LibraryServices services;
        services.readPackage = [this](const wxString& location) {
            ++packageReads;
            auto found = packages.find(location);
            if (found == packages.end())
                throw Sonvia::Exception("The package " + location + " cannot be read.");
            return found->second;
        };
        services.skinDownloadUrl = [] { return wxString("http://127.0.0.1/skins/"); };
        services.unescapeLocation = [](const wxString& text) {
            wxString result = text;
            result.Replace("%20", " ");
            return result;
        };
        services.logError = [this](const wxString& text) { logged.push_back(text); };
        // A test that leaves a lock behind fails in seconds, not a minute.
        services.busyTimeoutMs = 5000;
        return services;
    }

    std::unique_ptr<Sonvia::Services::Library> Open()
    {
        auto library = std::make_unique<Sonvia::Services::Library>(wxString::FromUTF8(databasePath), Services());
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
    std::map<wxString, Sonvia::Services::SkinPackageInfo> packages;
    int packageReads = 0;
    std::vector<wxString> logged;
    CppSQLite3DB raw;
};
