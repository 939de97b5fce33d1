#pragma once

#include <string>

namespace Sonvia::Web {

// The movie player's list of trusted local folders: under the user's
// configuration folder, "Macromedia/Flash Player/#Security/FlashPlayerTrust"
// holds "SONVIA-Trust.cfg", whose one line (without line end) is the visual
// folder, where the scene page and its files lie. Only the user may read or
// change it: missing folders are made 0700, the file 0600, written whole
// and renamed into place (a link planted at its name is replaced, never
// followed). A folder that cannot be made or a file that cannot be written
// is not an error for the caller; the answer says whether it worked.
class TrustFile {
public:
    static constexpr const char* FileName = "SONVIA-Trust.cfg";

    static std::string FolderOf(const std::string& configurationFolder);
    static bool Write(const std::string& configurationFolder, const std::wstring& visualFolder);
};

}  // namespace Sonvia::Web
