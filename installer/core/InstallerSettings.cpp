/*
 * Collects string settings in one map in which a later write replaces an earlier one: first the
 * default folder base, then the file's lines, then the command line. The order of the calls
 * decides which value wins, so LoadFile has to run before ApplyArguments. Both accept only the
 * keys IsKnownKey lists, but a bad line is logged and passed over while a bad argument throws.
 */
#include "InstallerSettings.h"

#include <fstream>

namespace sonvia::installer {

namespace {

std::string trimmed(const std::string& text)
{
    // The "\r" matters for files with Windows line ends, where getline leaves it on the line.
    const char* const kSpace = " \t\r\n";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

} // namespace

InstallerSettings::InstallerSettings()
{
    mValues[kFolderBase] = kDefaultFolderBase;
}

bool InstallerSettings::IsKnownKey(const std::string& key)
{
    return key == kDownloadServer || key == kAacDecoderSha256 || key == kFolderBase;
}

void InstallerSettings::LoadFile(const std::string& path, const Log& log)
{
    std::ifstream file(path);
    if (!file)
        return;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        const size_t equals = text.find('=');
        // A line without "=" gets the empty key, which IsKnownKey refuses, so one test covers both
        // kinds of bad line.
        const std::string key = equals == std::string::npos ? std::string() : trimmed(text.substr(0, equals));
        if (!IsKnownKey(key)) {
            log(path + ":" + std::to_string(number) + ": skipped, not a known Key=Value setting");
            continue;
        }
        mValues[key] = trimmed(text.substr(equals + 1));
    }
}

void InstallerSettings::ApplyArguments(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        const size_t equals = argument.find('=');
        // In "--FolderBase=/x" the "=" is at 12, so the key is the 10 characters from position 2
        // on.
        const std::string key = argument.rfind("--", 0) == 0 && equals != std::string::npos
                                    ? argument.substr(2, equals - 2)
                                    : std::string();
        // Arguments ahead of the bad one are already stored when this throws.
        if (!IsKnownKey(key))
            throw UsageError("unknown argument \"" + argument + "\"");
        mValues[key] = argument.substr(equals + 1);
    }
}

void InstallerSettings::Set(const std::string& key, const std::string& value)
{
    mValues[key] = value;
}

std::string InstallerSettings::Get(const std::string& key) const
{
    const auto found = mValues.find(key);
    return found == mValues.end() ? std::string() : found->second;
}

} // namespace sonvia::installer
