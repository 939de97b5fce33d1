/*
 * Deletes an icon's file after comparing real paths: folder and file are both made canonical
 * first, so links and ".." are resolved before the file is tested for lying inside. The
 * one-argument form takes the folder from the path manager and hands over to the other, where each
 * failed test returns false before anything is removed.
 */
#include "VisualIconFile.h"

#include "FileSystemPath.h"
#include "VisualStreamHandler.h"
#include "core/CoreImp.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"

#include <algorithm>
#include <filesystem>

namespace Sonvia::UI {

namespace fs = std::filesystem;

bool VisualIconFile::DeleteIfOwned(const std::wstring& icon)
{
    const Services::PathManager* paths = CoreImp::Get().GetPathManager();
    return paths != nullptr && DeleteIfOwned(icon, paths->GetVisualFolder());
}

bool VisualIconFile::DeleteIfOwned(const std::wstring& icon, const std::wstring& visualFolder)
{
    if (icon.empty() || visualFolder.empty())
        return false;
    std::error_code error;
    const fs::path folder = fs::canonical(sonvia::ToPath(visualFolder), error);
    if (error)
        return false;
    fs::path named = sonvia::ToPath(icon);
    if (named.is_relative())
        named = sonvia::ToPath(visualFolder) / named;
    const fs::path file = fs::canonical(named, error);
    if (error || !fs::is_regular_file(fs::symlink_status(file, error)))
        return false;
    // Inside the folder: the folder's parts are the file's first parts.
    const auto mismatch = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    // For the folder /v, the file /v/a.swf runs past the folder's end with a part left over;
    // /vx/a.swf differs in its second part, and /v itself has nothing left.
    if (mismatch.first != folder.end() || mismatch.second == file.end())
        return false;
    // Built-in names count only directly in the folder; the same name in a subfolder is not
    // protected.
    if (file.parent_path() == folder) {
        const std::wstring name = sonvia::FromPath(file.filename());
        const auto& sceneFiles = IO::VisualStreamHandler::BuiltInNames();
        if (std::find(sceneFiles.begin(), sceneFiles.end(), name) != sceneFiles.end())
            return false;
    }
    if (!fs::remove(file, error) || error) {
        Helpers::CoreLog::LogDebug(L"The previous item icon could not be deleted: " + icon);
        return false;
    }
    return true;
}

}  // namespace Sonvia::UI
