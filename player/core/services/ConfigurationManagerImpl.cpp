#include "services/ConfigurationManagerImpl.h"

#include "FileSystemPath.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/KeepAside.h"
#include "helpers/Utf8Text.h"
#include "serialization/SerializationHelper.h"
#include "services/LogManager.h"
#include "services/PathManager.h"

#include <climits>
#include <sys/stat.h>

namespace Sonvia::Services {
namespace {

// Scheme and host of the online service; every address below starts with it
// and each is a setting of its own, so a test can point any of them elsewhere.
// Https: login cookies and usage events go to the service over https only
// (plain http only to the loopback address).
const std::wstring kSite = L"https://www.sonvia.example";
const wchar_t* const kOptionsMajor = L"0";
const wchar_t* const kOptionsMinor = L"3";

bool FileExists(const std::wstring& path)
{
    struct stat info;
    return stat(sonvia::PathBytes(path).c_str(), &info) == 0;
}

// Leading blanks, a sign and the leading digits, as strtol reads them; 0
// without digits.
int LeadingInteger(const std::wstring& text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == L' ' || text[at] == L'\t' || text[at] == L'\n' || text[at] == L'\r'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+'))
        negative = text[at++] == L'-';
    long long value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        if (value <= INT_MAX)
            value = value * 10 + (text[at] - L'0');
    }
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(negative ? -value : value);
}

// Keeps a file the program could not take beside it as "<name>.bad" (then
// ".bad.1", ".bad.2", ...: an earlier one stays), so the user loses nothing,
// and tells the user where it went.
void MoveAside(const std::wstring& path, const wchar_t* what)
{
    const std::string bytes = sonvia::PathBytes(path);
    std::error_code error;
    const std::string aside = Helpers::KeepAside(bytes, ".bad", error);
    if (!error) {
        LogManager::GetInstance()->LogError(L"The file was kept as " + sonvia::PathText(aside) +
                                            L"; the program goes on with the defaults.");
        CoreImp::Get().AddUserNote(std::wstring(L"The ") + what + L" " + path +
                                   L" could not be read.\nSONVIA goes on with the default settings; the old file was "
                                   L"kept as " +
                                   sonvia::PathText(aside) + L".");
    } else {
        LogManager::GetInstance()->LogError(L"Could not move " + path + L" aside: " +
                                            Helpers::FromUtf8(error.message()));
    }
}

PathManager* Paths()
{
    return CoreImp::Get().GetPathManager();
}

// Reads a settings file into the collection. False, with the reason logged,
// when the file could not be taken.
bool ReadSettingsFile(const std::wstring& path, PropertyCollection& collection, const wchar_t* what)
{
    std::wstring failure;
    try {
        if (!SerializationHelper().LoadFromFile(path, collection))
            failure = L"it cannot be opened";
        else
            failure = collection.GetReadError();
    } catch (const Exception& error) {
        failure = error.GetMessage();
        if (failure.empty())
            failure = L"reading it failed";
    } catch (...) {
        failure = std::wstring(L"An unknown error occurred while loading the ") + what;
    }
    if (failure.empty())
        return true;
    LogManager::GetInstance()->LogError(std::wstring(L"The ") + what + L" " + path + L" was not read: " + failure);
    return false;
}

}  // namespace

const wchar_t* const ConfigurationManagerImpl::ProgramVersion = L"1.1.6.0";

std::vector<std::pair<std::wstring, std::wstring>> ConfigurationManagerImpl::BuiltInDefaults()
{
    const std::wstring version = ProgramVersion;
    return {
        {L"LogLevel", L"error"},
        {L"TraceStartup", L"false"},
        {L"DumpReports", L"false"},
        {L"CloseOnError", L"false"},
        {L"Online", L"true"},
        {L"DomainUrl", kSite},
        {L"SkinDownloadUrl", kSite + L"/data/"},
        {L"UploadUrl", kSite + L"/sonvia/skins/UploadSkins,uploadForm.sdirect"},
        {L"PlaylistUploadUrl", kSite + L"/sonvia/playlists/UploadPlaylists,uploadForm.sdirect"},
        {L"PlaylistDownloadUrl", kSite + L"/sonvia/playlist/"},
        {L"MySkinsUrl", kSite + L"/sonvia/viewskins"},
        {L"NetworkUrl", kSite + L"/sonvia/viewusers"},
        {L"SkinUrl", kSite + L"/sonvia/skin/"},
        {L"PlaylistUrl", kSite + L"/sonvia/playlist/"},
        {L"EventUrl", kSite + L"/sonvia/events.svc"},
        {L"SearchUrl", kSite + L"/sonvia/newpages/Search.external?sp=S{searchTerms}"},
        {L"HomeUrl", kSite + L"/sonvia/home"},
        {L"BrowseSonviaUrl", kSite + L"/sonvia/viewskins"},
        {L"SkinCreateUrl", kSite + L"/sonvia/createskin"},
        {L"FavoritesUrl", kSite + L"/sonvia/topbookmarks"},
        {L"BandsUrl", kSite + L"/sonvia/bands"},
        {L"OnlineFoldersUrl", kSite + L"/sonvia/viewbookmarks"},
        {L"UserUrl", kSite + L"/sonvia/user"},
        {L"LoginUrl", kSite + L"/sonvia/login"},
        {L"EmailUrl", kSite + L"/sonvia/share"},
        {L"UpgradeUrl", kSite + L"/upgrade.html"},
        {L"OnlineMediaUrl", kSite + L"/sonvia/media/S" + version},
        {L"GettingStartedUrl", kSite + L"/help/howto.html"},
        {L"FAQUrl", kSite + L"/sonvia/howto/Sfaqs"},
        {L"FeedbackUrl", kSite + L"/sonvia/newpages/Feedback.html"},
        {L"PluginsUrl", kSite + L"/sonvia/plugins"},
        {L"DecoderDownloadUrl", kSite + L"/installer"},
        {L"AdvertUrl", kSite + L"/info/" + version},
        {L"SearchXmlUrl", kSite + L"/search.xml"},
        {L"MediaXmlUrl", kSite + L"/config/osx/1.1.4.0"},
        {L"PluginsUrl", kSite + L"/sonvia/plugins"},
        {L"ConnectionTimeout", L"20"},
        {L"TotalTimeout", L"60"},
        // Keys of the package container: packages written by other copies of
        // the program depend on these values.
        {L"PackageKeyConstant", L"5c0e8d1a6b3f4e2d7a9c0b1e8f2d4a6c3e5b7d9f1a2c4e6b8d0f2a4c6e8b0d2f"},
        {L"LegacyPackageKey", L"e1c3a5f7092b4d6f8d1e3c5a7b9f0e2d"},
    };
}

int ConfigurationManagerImpl::OnPlayerExitHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    if (mOwner != nullptr)
        mOwner->SaveOptions();
    return 0;
}

ConfigurationManagerImpl::ConfigurationManagerImpl() : mConfiguration(L"configuration"), mOptions(L"options")
{
    // "Sonvia.exe.config" is written by hand or by other tools and may hold
    // sections of theirs; "options.xml" is the program's own, taken whole or not at all.
    mConfiguration.SetReadMode(PropertyMap::ReadMode::Tolerant);
}

ConfigurationManagerImpl::~ConfigurationManagerImpl()
{
    CoreImp::Get().PlayerExit.Unsubscribe(&mPlayerExitHandler);
}

void ConfigurationManagerImpl::Initialize()
{
    mPlayerExitHandler.mOwner = this;
    CoreImp::Get().PlayerExit.Subscribe(&mPlayerExitHandler);
    LoadDefaults();
    LoadOptions();
}

void ConfigurationManagerImpl::Close()
{
    CoreImp::Get().PlayerExit.Unsubscribe(&mPlayerExitHandler);
    mOptions.Clear();
    mConfiguration.Clear();
}

void ConfigurationManagerImpl::LoadDefaults()
{
    auto* settings = new PropertyMap(L"appSettings");
    for (const auto& [key, value] : BuiltInDefaults())
        settings->Set(key, value);
    mConfiguration.SetSection(L"appSettings", settings);

    PathManager* paths = Paths();
    if (paths == nullptr)
        return;
    const std::wstring& file = paths->GetApplicationConfigurationFile();
    if (file.empty() || !FileExists(file))
        return;
    if (!ReadSettingsFile(file, mConfiguration, L"configuration file"))
        MoveAside(file, L"configuration file");
}

void ConfigurationManagerImpl::LoadOptions()
{
    mHasOptionsFile = 0;
    PathManager* paths = Paths();
    const std::wstring file = paths != nullptr ? paths->GetOptionsFile() : std::wstring();
    if (!file.empty() && FileExists(file)) {
        if (ReadSettingsFile(file, mOptions, L"options file")) {
            const std::wstring major = mOptions.Get(L"MajorVersion");
            const std::wstring minor = mOptions.Get(L"MinorVersion");
            if ((major.empty() ? 0 : LeadingInteger(major)) == 0 && (minor.empty() ? 0 : LeadingInteger(minor)) == 3) {
                mHasOptionsFile = 1;
                return;
            }
            LogManager::GetInstance()->LogError(L"The options file " + file + L" is of another version (" +
                                                (major.empty() ? L"none" : major + L"." + minor) + L").");
        }
        // Whatever it held is dropped whole; the file itself is kept aside.
        mOptions.Clear();
        MoveAside(file, L"options file");
    }
    mOptions.Set(L"MajorVersion", kOptionsMajor);
    mOptions.Set(L"MinorVersion", kOptionsMinor);
}

void ConfigurationManagerImpl::SaveOptions()
{
    mOptions.FireChanged(1);
    PathManager* paths = Paths();
    const std::wstring file = paths != nullptr ? paths->GetOptionsFile() : std::wstring();
    if (file.empty())
        return;
    SerializationHelper().SaveToFile(file, mOptions);
    mHasOptionsFile = FileExists(file) ? 1 : 0;
}

}  // namespace Sonvia::Services
