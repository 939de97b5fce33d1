#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace Sonvia::UI::Panels {

// Installs the AAC decoder add-on into the application folder, where the
// engine's input module loads it from. The add-on is downloaded into the
// user's temporary folder first (a copy kept there from an earlier attempt
// is used without downloading again), checked against the SHA-256 digest of
// the setting "AacDecoderSha256", and only then put in place: copied to a
// private name beside the installed file and renamed over it, so a program
// that has the old one mapped keeps a whole file and a failed copy leaves
// nothing half written.
class AacDecoderInstaller {
public:
    static constexpr const char* FileName = "libbass_aac.so";

    enum class Result {
        Installed,
        // The application folder cannot be written: nothing was downloaded.
        NoPermission,
        // No digest (or not 64 hex digits) to check a download against:
        // nothing was downloaded, and a kept copy stays as it is.
        NoChecksum,
        // Downloading failed, or the file failed the check (and was deleted).
        DownloadFailed,
        // Putting the file in place failed; the downloaded file is kept.
        CopyFailed,
    };

    // Fetches the address into the file; true on success.
    using Download = std::function<bool(const std::wstring& url, const std::wstring& path)>;

    struct Places {
        std::wstring applicationFolder;
        std::wstring temporaryFolder;
        // The folder address the add-on is downloaded from ("DecoderDownloadUrl").
        std::wstring downloadFolderUrl;
        // 64 hex digits; anything else and nothing is installed.
        std::wstring expectedSha256;
    };

    AacDecoderInstaller(Places places, Download download);

    std::wstring GetInstalledPath() const;
    std::wstring GetTemporaryPath() const;
    std::wstring GetDownloadUrl() const;

    bool IsInstalled() const;
    bool CanWriteApplicationFolder() const;
    // Checks that a digest is configured, then downloads (unless a kept copy
    // exists), checks and installs.
    Result Install();

    // The 32 bytes of 64 hex digits (either case), nothing else allowed.
    static std::optional<std::array<unsigned char, 32>> ParseSha256(const std::wstring& text);
    // The file's SHA-256 digest; nothing when it cannot be read.
    static std::optional<std::array<unsigned char, 32>> FileSha256(const std::wstring& path);

private:
    bool PassesCheck(const std::wstring& path) const;
    bool PutInPlace(const std::wstring& source) const;

    Places mPlaces;
    Download mDownload;
};

}  // namespace Sonvia::UI::Panels
