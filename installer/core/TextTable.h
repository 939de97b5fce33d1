#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace sonvia::installer {

// The pane's texts by key. A key the table lacks reads as the key itself,
// so a missing text shows up plainly instead of as a blank.
class TextTable {
public:
    // The program's own English texts.
    TextTable();
    explicit TextTable(std::map<std::string, std::string> texts);

    std::string Lookup(const std::string& key) const;

    // `text` with its first "{0}" replaced by `number`; everything else,
    // percent signs included, is left as it stands.
    static std::string Substitute(const std::string& text, int64_t number);

private:
    std::map<std::string, std::string> mTexts;
};

} // namespace sonvia::installer
