#pragma once

#include <string>

namespace Sonvia::Services {

// What the Echoverse manager uses of the online services and of the playlist
// manager. The program's service catalog answers from the core's services;
// tests give their own. Called on the GUI thread.
class SkinManagerHost {
public:
    // DownloadSkin's answer when the server has no such package.
    static constexpr const wchar_t* NotFound = L"NOT FOUND";

    virtual ~SkinManagerHost();

    // The package's copy in the skins folder, downloaded (and recorded in the
    // library) when missing; NotFound when the server has no such package;
    // "" or another text that names no file on any other failure. Called only
    // with http, https and ftp addresses.
    virtual std::wstring DownloadSkin(const std::wstring& location, const std::wstring& referrer) = 0;
    // The user name of the online service's login; empty when nobody is logged in.
    virtual std::wstring GetLoginUserName() = 0;
    // Adds the live stream to the streamed entries, paired with the package,
    // and plays it.
    virtual void PlayWebLocation(const std::wstring& stream, const std::wstring& skinLocation,
                                 const std::wstring& name) = 0;
};

}  // namespace Sonvia::Services
