/*
 * Keeps the pane's texts in a map that either constructor fills and that is only read afterwards.
 * A text with a number takes two steps, Lookup and then Substitute, because Lookup returns the
 * placeholder as it stands.
 */
#include "TextTable.h"

#include <utility>

namespace sonvia::installer {

TextTable::TextTable()
    : mTexts{
          {"PaneTitle", "AAC Decoder"},
          {"ALERT_TITLE", "The AAC decoder could not be downloaded"},
          {"DownloadErrorAlertMessage",
           "Check the connection to the Internet and try again, or skip this step: "
           "Sonvia then plays everything except AAC, M4A and MP4 files."},
          {"RETRY_BUTTON", "Retry"},
          {"SKIP_BUTTON", "Skip"},
          {"DOWNLOADING", "Downloading the AAC decoder ({0} KB)"},
      }
{
}

TextTable::TextTable(std::map<std::string, std::string> texts) : mTexts(std::move(texts)) {}

std::string TextTable::Lookup(const std::string& key) const
{
    const auto found = mTexts.find(key);
    return found == mTexts.end() ? key : found->second;
}

std::string TextTable::Substitute(const std::string& text, int64_t number)
{
    static const std::string kPlaceholder = "{0}";
    std::string result = text;
    // With 146, "({0} KB)" becomes "(146 KB)"; a text without the placeholder comes back
    // unchanged.
    const size_t at = result.find(kPlaceholder);
    if (at != std::string::npos)
        result.replace(at, kPlaceholder.size(), std::to_string(number));
    return result;
}

} // namespace sonvia::installer
