#pragma once

#include "EnginePaths.h"

#include <string>

// The benchmark's private folder tree under $TMPDIR (or /tmp): Log/, Temp/
// and Media/ (the generated inputs). The application folder is the
// executable's own, where the build puts the Modules folder and the decoder
// add-ons. Removed when the object goes.
class BenchFolders {
public:
    BenchFolders();
    ~BenchFolders();
    BenchFolders(const BenchFolders&) = delete;
    BenchFolders& operator=(const BenchFolders&) = delete;

    const std::string& App() const { return mApp; }
    std::string Log() const { return mRoot + "/Log"; }
    std::string Temp() const { return mRoot + "/Temp"; }
    std::string Media() const { return mRoot + "/Media"; }
    EnginePaths Paths() const;

private:
    std::string mRoot;
    std::string mApp;
};

std::wstring WideText(const std::string& text);
std::string NarrowText(const wchar_t* text);
