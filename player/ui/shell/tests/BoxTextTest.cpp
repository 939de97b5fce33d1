// Message box texts fitted to a width: wrapped at blanks, long paths and
// addresses broken after a separator, nothing of the text lost.
#include "BoxText.h"

#include <gtest/gtest.h>

#include <string>

namespace Sonvia::UI {
namespace {

// Ten units per character, as a fixed-width font.
int Measure(const wxString& text)
{
    return static_cast<int>(text.length()) * 10;
}

std::string Fitted(const std::string& text, int characters)
{
    return BoxText::Fitted(wxString::FromUTF8(text), characters * 10, Measure).utf8_string();
}

// The text without its blanks and line breaks: what a reader gets of it.
std::string Letters(std::string text)
{
    std::string letters;
    for (char c : text) {
        if (c != ' ' && c != '\n')
            letters += c;
    }
    return letters;
}

TEST(BoxText, LinesWrapAtBlanksAndLongWordsBreakAfterASeparator)
{
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::string fitted;
    };
    const Case cases[] = {
        {"short", "Failed to Load Package.", 40, "Failed to Load Package."},
        {"at blanks", "The package could not be fetched at all.", 16, "The package\ncould not be\nfetched at all."},
        {"a path after its last fitting slash", "See /home/someone/Music/SONVIA/Trip/tune3.mp3 now", 20,
         "See\n/home/someone/Music/\nSONVIA/Trip/\ntune3.mp3 now"},
        {"an address", "From http://127.0.0.1:8080/p/a-very-long-name.sna?token=abc", 24,
         "From\nhttp://127.0.0.1:8080/p/\na-very-long-name.sna?\ntoken=abc"},
        {"no separator", "xxxxxxxxxxyyyyy", 10, "xxxxxxxxxx\nyyyyy"},
        {"its own lines kept", "First line.\n\nSecond line.", 40, "First line.\n\nSecond line."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fitted, Fitted(c.text, c.width)) << c.what;
}

TEST(BoxText, TheRefusedPackageMessageFitsAndKeepsAllItsWords)
{
    const std::string text =
        "The package \"/home/someone/.local/share/SONVIA/skins/broken1.sna\" cannot be installed: The package's "
        "data for /home/someone/Music/SONVIA/A very long playlist name/tune3.mp3 is damaged.";
    for (int width : {20, 45, 80}) {
        const std::string fitted = Fitted(text, width);
        size_t start = 0;
        for (size_t end = fitted.find('\n'); start != std::string::npos; end = fitted.find('\n', start)) {
            const std::string line = fitted.substr(start, end == std::string::npos ? end : end - start);
            EXPECT_LE(static_cast<int>(line.size()), width) << line;
            start = end == std::string::npos ? end : end + 1;
        }
        EXPECT_EQ(Letters(text), Letters(fitted)) << width;
        EXPECT_EQ("damaged.", fitted.substr(fitted.size() - 8)) << "nothing cut off after \"is\"";
    }
}

}  // namespace
}  // namespace Sonvia::UI
