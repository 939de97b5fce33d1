#pragma once

#include "api/IService.h"

#include <string>

namespace Sonvia::Services {

// Every folder and file name the program uses, worked out once at start-up
// (Initialize), with the missing folders created. Other parts read them from
// the core's instance and never build these locations themselves. Paths carry
// no trailing separator.
//
// The folders follow the XDG base directories, so moving HOME or the XDG_*
// variables (as the tests do) moves everything:
//   user data     $XDG_DATA_HOME/SONVIA (~/.local/share/SONVIA), with cache/,
//                 skins/, visual/, temp/ (0700) and SONVIA.db inside
//   settings      $XDG_CONFIG_HOME/SONVIA (~/.config/SONVIA): options.xml,
//                 Sonvia.exe.config
//   logs          $XDG_STATE_HOME/SONVIA/Logs (~/.local/state/SONVIA/Logs)
//   machine data  $SONVIA_MACHINE_DATA, else <user data>/machine: plugins/,
//                 SONVIA.dat
//   executable    the folder of the running program (its Modules live there)
//   app data      the constructor's argument; when empty $SONVIA_APP_DATA,
//                 else <executable>/../share/SONVIA when it exists, else
//                 <executable>/data
//   Music, Pictures  the XDG user folders (user-dirs.dirs), else ~/Music and
//                 ~/Pictures
// Folders are created 0755 (the temporary folder 0700); nothing is made
// world-writable.
class PathManager : public API::IService {
public:
    explicit PathManager(const std::wstring& applicationDataPath = std::wstring());
    ~PathManager() override;

    void Initialize() override;
    void Close() override {}
    const char* GetName() override { return "Path Manager"; }

    // True when the path can be read (and written, when asked).
    bool CheckPermissions(const std::wstring& path, bool write) const;
    // chmod; a failure is logged, never thrown.
    void SetPermissions(const std::wstring& path, int mode) const;
    // Called with the destination after every successful file copy.
    void OnFileCopied(const std::wstring& path) const;

    // The URI scheme of the text as written ("HTTP" stays "HTTP"); empty when none.
    static std::wstring GetScheme(const std::wstring& url);
    // True for "http" and "ftp" in any letter case (https is not). An empty
    // scheme argument is filled with GetScheme(url) first.
    static bool IsRemote(const std::wstring& url, std::wstring& scheme);
    // The percent-unescaped path of a URL (the whole text when it has no path
    // part), escaped bytes read as UTF-8: "file:///a/caf%C3%A9.mp3" gives
    // "/a/café.mp3". The text unchanged when the result would be empty or is
    // not UTF-8.
    static std::wstring UnescapeLocation(const std::wstring& location);
    // The path the file would have directly inside `folder` (with or without
    // a trailing "/"): `path` itself when its folder is that folder, else the
    // folder joined with the path's file name. `path` is set to the result.
    static std::wstring GetPathInFolder(std::wstring& path, const std::wstring& folder);

    const std::wstring& GetApplicationFolderName() const { return mApplicationFolderName; }
    const std::wstring& GetExecutableFolder() const { return mExecutableFolder; }
    const std::wstring& GetMusicFolder() const { return mMusicFolder; }
    const std::wstring& GetPicturesFolder() const { return mPicturesFolder; }
    const std::wstring& GetUserDataFolder() const { return mUserDataFolder; }
    const std::wstring& GetSettingsFolder() const { return mSettingsFolder; }
    const std::wstring& GetMachineDataFolder() const { return mMachineDataFolder; }
    const std::wstring& GetCacheFolder() const { return mCacheFolder; }
    const std::wstring& GetSkinsFolder() const { return mSkinsFolder; }
    const std::wstring& GetVisualFolder() const { return mVisualFolder; }
    const std::wstring& GetTempFolder() const { return mTempFolder; }
    const std::wstring& GetApplicationDataFolder() const { return mApplicationDataFolder; }
    const std::wstring& GetEnginePathsFile() const { return mEnginePathsFile; }
    const std::wstring& GetMediaDatabaseFile() const { return mMediaDatabaseFile; }
    const std::wstring& GetPlayerDataFile() const { return mPlayerDataFile; }
    const std::wstring& GetPluginFolder() const { return mPluginFolder; }
    const std::wstring& GetLogFolder() const { return mLogFolder; }
    const std::wstring& GetOptionsFile() const { return mOptionsFile; }
    const std::wstring& GetApplicationConfigurationFile() const { return mApplicationConfigurationFile; }
    const std::wstring& GetSeparator() const { return mSeparator; }

    SONVIA_RESERVED_SLOTS

private:
    std::wstring mApplicationFolderName;
    std::wstring mExecutableFolder;
    std::wstring mMusicFolder;
    std::wstring mPicturesFolder;
    std::wstring mNoFolder;
    std::wstring mUserDataFolder;
    std::wstring mSettingsFolder;
    std::wstring mMachineDataFolder;
    std::wstring mCacheFolder;
    std::wstring mSkinsFolder;
    std::wstring mVisualFolder;
    std::wstring mTempFolder;
    std::wstring mApplicationDataFolder;
    std::wstring mEnginePathsFile;
    std::wstring mMediaDatabaseFile;
    std::wstring mPlayerDataFile;
    std::wstring mPluginFolder;
    std::wstring mLogFolder;
    std::wstring mOptionsFile;
    std::wstring mApplicationConfigurationFile;
    std::wstring mSeparator;
};

}  // namespace Sonvia::Services
